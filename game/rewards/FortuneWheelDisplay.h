// The reward scene's counters (coins, diamonds, gems), the spin cost, and the coin wheel that
// spins itself for four seconds and pays by the angle it stops at. The coin wheel works on the
// display's own amounts, never on the stored balance or Coins_manager's.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class FortuneWheelDisplay : public engine::Behaviour {
public:
    // Counters.
    engine::Ref<engine::Text> CurrentCoinsText;
    engine::Ref<engine::Text> Diamonds;
    engine::Ref<engine::Text> Gems;
    int32_t TurnCost = 300;  // coins per spin
    int32_t CurrentCoinsAmount = 0;
    int32_t PreviousCoinsAmount = 0;
    int32_t CurrentAmountDiamonds = 0;
    int32_t PreviousAmountDiamonds = 0;
    int32_t CurrentAmountGems = 0;
    int32_t PreviousAmountGems = 0;

    // The coin wheel.
    engine::Ref<engine::GameObject> NotEnoughTries;
    bool _isStarted = false;
    std::vector<float> _sectorsAngles;  // degrees, filled at each spin
    float _finalAngle = 0;              // degrees, negative
    float _startAngle = 0;              // degrees, −330 … 0 after a spin
    float _currentLerpRotationTime = 0;  // seconds, at most 4
    engine::Ref<engine::Button> TurnButton;
    engine::Ref<engine::GameObject> Circle;
    engine::Ref<engine::Text> CoinsDeltaText;
    // Finished spins of every wheel of this reward scene: one counter for all interstitial cadences.
    int32_t SpinCount = 0;

    void awake() override;
    void update() override;

    void TurnWheel();

private:
    void pay();
    engine::Routine hide_delta();
};

namespace rewards {

enum class Counter { Coins, Diamonds, Gems };

// Moves one counter of `display` from its previous to its current amount over half a second of
// game time, at the end of each frame. It reads the amounts as they are in each frame, so changes
// in quick succession all end on the newest value. Run by whoever changed the amount.
engine::Routine count_up(engine::Ref<FortuneWheelDisplay> display, Counter which);

// The scene's interstitial presenter shows one, when the scene has one.
void show_reward_interstitial();

}  // namespace rewards
}  // namespace game

// The reward scene's balances: coins, diamonds and gems in memory, each change stored at once
// and counted up on the fortune-wheel display. It opens one of the scene's mini-game panels, and
// judges the match game's two pointers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api.h"
#include "game/rewards/FortuneWheelDisplay.h"

namespace game {

class Coins_manager : public engine::Behaviour {
public:
    int32_t coins = 0;
    int32_t diamonds = 0;
    int32_t Gems = 0;
    // The manager of the loaded reward scene; the latest one created wins.
    static inline thread_local engine::Ref<Coins_manager> instance;
    engine::Ref<FortuneWheelDisplay> wheelDisplay;
    std::string string1, string2;  // sector tags of the match game's two pointers
    std::vector<engine::Ref<engine::GameObject>> Games;
    engine::Ref<engine::GameObject> No_Enough_Coins;
    // Panel to open; -1 picks one at random. Kept for the whole run.
    static inline thread_local int32_t MiniGamesIndex = -1;
    int32_t no = 0;  // the open panel

    void awake() override;
    void start() override;

    void TaptoSpin();
    void OnWinCoins();
    void OnWinDiamonds();
    void OnWin10Diamonds();
    void OnWinGems();
    void NotEnoughCoins();
    void ActiveGame();
    void compare();

    // What a spin costs on the open panel.
    int32_t SpinCost() const;
    // Whether the balance allows a spin: at least 100 coins, and enough for the spin itself.
    bool CanPaySpin() const;

private:
    void change(rewards::Counter which, int64_t amount);
};

}  // namespace game

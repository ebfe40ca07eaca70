// The mini-game package's wheels and treasure-hunt slots.
//
// PrizeWheel: a spin costs coins and one of the TryManager's tries; the wheel turns for SpinTime
// seconds onto a random sector with its sector colliders off, and 2.4 s after the request they
// come back, so that the pointer's collision with the sector under it pays.
// MiniGameController: the same with its own free spins (3 s for a star wheel, 4.5 s otherwise),
// a reward list naming each sector, and a game reset that serves the free turn.
// TreasureSlot: a slot that opens once, with coins or empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api.h"
#include "game/rewards/wheel_spin.h"

namespace game {

class Example_3Rewards;

class PrizeWheel : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Wheel;                  // the turning part, parent of the sectors
    std::vector<engine::Ref<engine::GameObject>> Sectors;   // in order around the wheel
    engine::Ref<engine::GameObject> NotEnoughTries;
    float SpinTime = 2;  // seconds; shorter than the 2.4 s the colliders stay off
    int32_t Turns = 3;   // full turns before the stop

    void update() override;

    void Spin();
    void ReturnSectors();
    bool IsSpinning() const { return spin_.spinning(); }

private:
    rewards::WheelSpin spin_;
};

class MiniGameController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Wheel;
    std::vector<engine::Ref<engine::GameObject>> Sectors;
    engine::Ref<engine::GameObject> NotEnoughTries;
    int32_t FreeSpins = 3;         // spins left
    int32_t InitialFreeSpins = 3;  // after a game reset
    bool IsStarWheel = false;
    std::vector<std::string> Rewards;             // what each sector pays, by sector
    engine::Ref<Example_3Rewards> RewardReport;   // told of each stop; may be empty
    // The other controllers whose games this one's reset restarts too, so that the free turn, bound
    // to one reset, refills every controller and still loads one video and reports once.
    std::vector<engine::Ref<MiniGameController>> LinkedGames;
    float SpinTime = 2.5f;  // seconds; shorter than the 3 s or 4.5 s the colliders stay off
    int32_t Turns = 4;

    void update() override;

    void Spin();
    void ReturnSectors();
    void ResetGame();
    bool IsSpinning() const { return spin_.spinning(); }

private:
    void restart();

    rewards::WheelSpin spin_;
};

class TreasureSlot : public engine::Behaviour {
public:
    bool HasReward = false;
    bool Opened = false;
    engine::Ref<engine::GameObject> Cover;  // hidden when the slot opens; may be empty

    void Open();
};

}  // namespace game

/*
 * Runs the spins of two kinds of wheel and the opening of treasure slots. Spin checks coins and
 * tries, switches the sector colliders off, schedules ReturnSectors and starts spin_, which update
 * then advances. ReturnSectors ends the turn and switches the colliders back on, and the collision
 * that follows pays. SpinTime therefore has to stay below the delay given to invoke.
 */
#include "game/rewards/PrizeWheel.h"

#include "engine/sdk/sdk.h"
#include "engine/ui/ui.h"
#include "game/rewards/Coins_manager.h"
#include "game/rewards/Example_3Rewards.h"
#include "game/rewards/RewardedVideo.h"
#include "game/rewards/TryManager.h"
#include "game/rewards/arithmetic.h"
#include "game/rewards/scene_lookup.h"
#include "services/ads/CustomAnalytics.h"

namespace game {

namespace {
// Throws on an empty list. Both Spin methods call it before they charge, so a wheel without
// sectors costs neither coins nor a try.
int32_t sector_count(const std::vector<engine::Ref<engine::GameObject>>& sectors) {
    if (sectors.empty()) throw std::out_of_range("the wheel has no sectors");
    return static_cast<int32_t>(sectors.size());
}
}  // namespace

// PrizeWheel ------------------------------------------------------------------------------------

void PrizeWheel::update() {
    if (spin_.spinning()) spin_.step(*Wheel, engine::time::delta());
}

void PrizeWheel::Spin() {
    // A request while the wheel turns is not a new spin.
    if (spin_.spinning()) return;
    Coins_manager& manager = *Coins_manager::instance;
    if (!manager.CanPaySpin()) {
        manager.NotEnoughCoins();
        return;
    }
    TryManager& tries = rewards::scene_one<TryManager>();
    if (tries.Tries <= 0) {
        NotEnoughTries->set_active(true);
        return;
    }
    const int32_t n = sector_count(Sectors);
    // Sectors sweep past the pointer while the wheel turns; with their colliders on, they could
    // pay on the way.
    rewards::set_sector_colliders(Sectors, false);
    // With the default SpinTime of 2 s this leaves 0.4 s between the end of the turn and the
    // return of the colliders.
    invoke("ReturnSectors", 2.4f);
    manager.TaptoSpin();
    tries.OnSpin();
    // The sector is drawn before the wheel moves, so the turn merely leads to a result already
    // fixed.
    spin_.begin(*Wheel, engine::random::range(0, n), n, Turns, SpinTime);
}

void PrizeWheel::ReturnSectors() {
    // The turn is finished first, so that the colliders come back on a wheel that has reached its
    // place.
    spin_.finish(*Wheel);
    rewards::set_sector_colliders(Sectors, true);
}

// MiniGameController ----------------------------------------------------------------------------

void MiniGameController::update() {
    if (spin_.spinning()) spin_.step(*Wheel, engine::time::delta());
}

void MiniGameController::Spin() {
    if (spin_.spinning()) return;
    Coins_manager& manager = *Coins_manager::instance;
    if (!manager.CanPaySpin()) {
        manager.NotEnoughCoins();
        return;
    }
    // The limit here is the controller's own FreeSpins, not the TryManager's tries: from 3, three
    // spins bring it to 0 and the fourth request opens the panel.
    if (FreeSpins <= 0) {
        NotEnoughTries->set_active(true);
        return;
    }
    const int32_t n = sector_count(Sectors);
    rewards::set_sector_colliders(Sectors, false);
    // With the default SpinTime of 2.5 s, the star wheel has 0.5 s to spare and the others have 2
    // s.
    invoke("ReturnSectors", IsStarWheel ? 3.f : 4.5f);
    manager.TaptoSpin();
    engine::log::debug("check");
    FreeSpins = rewards::clamped_add(FreeSpins, -1);
    spin_.begin(*Wheel, engine::random::range(0, n), n, Turns, SpinTime);
}

void MiniGameController::ReturnSectors() {
    // State and sector are read before finish, which may change them. A call that finds no spin in
    // progress still restores the colliders but reports no reward.
    const bool stopped_now = spin_.spinning();
    const int32_t sector = spin_.sector();
    spin_.finish(*Wheel);
    rewards::set_sector_colliders(Sectors, true);
    if (stopped_now && RewardReport) RewardReport->CollectReward(sector);
}

// Leaves LinkedGames alone, so two controllers that link to each other cannot restart one another
// without end.
void MiniGameController::restart() {
    FreeSpins = InitialFreeSpins;
    if (NotEnoughTries) NotEnoughTries->set_active(false);
}

void MiniGameController::ResetGame() {
    restart();
    for (const auto& game : LinkedGames)
        if (game.get() != this) game->restart();
    if (auto* video = engine::find_object_of_type<RewardedVideo>()) {
        // RewardNo is the placement used last, so the video just spent is the one loaded again.
        engine::sdk::ads().load_rewarded(RewardedVideo::RewardNo);
        engine::log::debug("Reload RewardedVideo Reset Game ");
        // The free turn has been used; the button stays locked until CompletionStep unlocks it
        // after another video.
        video->FreeTurnButton->interactable = false;
    }
    CustomAnalytics::logLevelStarted("Spin", "GetFreeTurn");
}

// TreasureSlot ----------------------------------------------------------------------------------

void TreasureSlot::Open() {
    if (Opened) return;
    // Set before the reward is decided, so an empty slot is used up as well and a second press
    // does nothing.
    Opened = true;
    if (Cover) Cover->set_active(false);
    if (!HasReward) {
        engine::log::debug("Empty Reward");
        return;
    }
    engine::log::debug("Full Reward");
    Coins_manager& manager = *Coins_manager::instance;
    if (manager.no == 3) {
        engine::log::error("Count " + rewards::text_of(3));
        rewards::show_reward_interstitial();
    }
    manager.OnWinCoins();
}

RS_REFLECT(PrizeWheel) {
    r.field("Wheel", &PrizeWheel::Wheel);
    r.field("Sectors", &PrizeWheel::Sectors);
    r.field("NotEnoughTries", &PrizeWheel::NotEnoughTries);
    r.field("SpinTime", &PrizeWheel::SpinTime);
    r.field("Turns", &PrizeWheel::Turns);
    r.op("Spin", &PrizeWheel::Spin);
    // Spin schedules this operation by the same string, so the two must be renamed together.
    r.op("ReturnSectors", &PrizeWheel::ReturnSectors);
    r.op("IsSpinning", &PrizeWheel::IsSpinning);
}

RS_REFLECT(MiniGameController) {
    r.field("Wheel", &MiniGameController::Wheel);
    r.field("Sectors", &MiniGameController::Sectors);
    r.field("NotEnoughTries", &MiniGameController::NotEnoughTries);
    r.field("FreeSpins", &MiniGameController::FreeSpins);
    r.field("InitialFreeSpins", &MiniGameController::InitialFreeSpins);
    r.field("IsStarWheel", &MiniGameController::IsStarWheel);
    r.field("Rewards", &MiniGameController::Rewards);
    r.field("RewardReport", &MiniGameController::RewardReport);
    r.field("LinkedGames", &MiniGameController::LinkedGames);
    r.field("SpinTime", &MiniGameController::SpinTime);
    r.field("Turns", &MiniGameController::Turns);
    r.op("Spin", &MiniGameController::Spin);
    r.op("ReturnSectors", &MiniGameController::ReturnSectors);
    r.op("ResetGame", &MiniGameController::ResetGame);
    r.op("IsSpinning", &MiniGameController::IsSpinning);
}

RS_REFLECT(TreasureSlot) {
    r.field("HasReward", &TreasureSlot::HasReward);
    r.field("Opened", &TreasureSlot::Opened);
    r.field("Cover", &TreasureSlot::Cover);
    r.op("Open", &TreasureSlot::Open);
}

}  // namespace game

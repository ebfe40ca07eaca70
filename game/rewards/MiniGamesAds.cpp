/*
 * Brings a loading panel to the front, shows an interstitial behind that cover and then restores
 * the scene. The canvas order is the switch: -1 at rest, 100 while presenting.
 */
#include "game/rewards/MiniGamesAds.h"

#include "engine/ui/ui.h"
#include "game/rewards/facade.h"

namespace game {

void MiniGamesAds::start() {
    set_sorting_order(-1);
    loadingPanal->set_active(false);
}

void MiniGamesAds::ShowInterstitial() {
    loadingPanal->set_active(true);
    set_sorting_order(100);
    start_routine(present(), "present");
}

// The order and the panel are put back together, undoing both changes made by ShowInterstitial
// before it started this routine.
engine::Routine MiniGamesAds::present() {
    co_await engine::wait_seconds(2.5f);
    rewards::show_interstitial();
    co_await engine::wait_seconds(0.5f);
    set_sorting_order(-1);
    loadingPanal->set_active(false);
}

void MiniGamesAds::set_sorting_order(int32_t order) {
    auto* canvas = get_component<engine::Canvas>();
    if (!canvas) throw engine::MissingReferenceError(game_object().name + " has no Canvas");
    canvas->sorting_order = order;
}

RS_REFLECT(MiniGamesAds) {
    r.field("loadingPanal", &MiniGamesAds::loadingPanal);
    r.op("ShowInterstitial", &MiniGamesAds::ShowInterstitial);
}

}  // namespace game

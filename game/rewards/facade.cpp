#include "game/rewards/facade.h"

#include "engine/api.h"
#include "engine/sdk/sdk.h"

namespace game::rewards {

// Until the facade is on main these go to the SDK as the facade would.
void show_interstitial() {
    engine::log::debug("ShowInterstitial");
    engine::sdk::ads().show_interstitial(engine::scene::active_build_index());
}

void show_big_banner_top_left() {
    engine::sdk::ads().hide_banner();
    engine::log::debug("ShowBigBannerTopLeft");
    engine::sdk::ads().show_banner(1);
}

}  // namespace game::rewards

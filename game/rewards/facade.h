// The ad facade's calls the reward scene makes; a scene without a facade makes none.
#pragma once

namespace game::rewards {

void show_interstitial();
void show_big_banner_top_left();

}  // namespace game::rewards

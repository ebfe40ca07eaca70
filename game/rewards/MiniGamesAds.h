// The reward scene's interstitial presenter: a loading panel in front of the scene for 2.5 s of
// game time, then the interstitial, then half a second later the scene comes back to the front.
#pragma once

#include "engine/api.h"

namespace game {

class MiniGamesAds : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> loadingPanal;

    void start() override;

    void ShowInterstitial();

private:
    engine::Routine present();
    void set_sorting_order(int32_t order);
};

}  // namespace game

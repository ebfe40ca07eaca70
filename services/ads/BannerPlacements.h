// Placements that pick a screen's banner and interstitial when their scene object is shown,
// hidden or destroyed. Each reaches the facade through ZelvaneAds::Instance() and skips its ad
// calls when there is none.
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

enum class BannerPostion : int32_t { TopLeft = 0, TopRight = 1 };

class ShowSmartBanner : public engine::Behaviour {
  public:
    void on_enable() override;
};

class SelectionSceneAds : public engine::Behaviour {
  public:
    void on_enable() override;
};

// The first time in a run only the smart banner; every later time an interstitial first.
class BackToMainMenuAd : public engine::Behaviour {
  public:
    static inline thread_local bool isBack = false;  // never reset during a run

    void on_enable() override;
};

class LoadingAd : public engine::Behaviour {
  public:
    BannerPostion BigBannerPostion = BannerPostion::TopLeft;

    void on_enable() override;
    void on_destroy() override;
};

// Opening the panel trades the screen's banner and icon ad for its big banner (unless a native ad
// is on screen) and an interstitial; closing it brings the smart banner and the icon back.
class PanelAds : public engine::Behaviour {
  public:
    BannerPostion BigBannerPostion = BannerPostion::TopLeft;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
};

class PrivacyPolicyAd : public engine::Behaviour {
  public:
    void on_enable() override;
    void on_disable() override;
};

}  // namespace game

RS_ENUM_NAMES(game::BannerPostion, "TopLeft", "TopRight");

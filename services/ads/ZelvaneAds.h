// The game's one doorway to the ad SDK. Each operation makes one or two SDK calls with the active
// scene's build index as the placement index (1 and 0 for the two big banners), writes its debug
// line and turns an SDK error into one error-log line: an ad failure never stops the game.
//
// Game code reaches the facade through ZelvaneAds::Instance(), which may answer null:
//   if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowSmartBanner();
#pragma once

#include <cstdint>
#include <vector>

#include "engine/api.h"

namespace game {

class ZelvaneAds : public engine::Behaviour {
  public:
    bool userConsent = false;  // handed to the SDK's initialise; the first facade to start wins
    int32_t SceneIndex = 0;    // placement index of the last refreshing operation

    // The current facade: the one registered at creation, else the first active one in the loaded
    // scenes; null when there is none. A destroyed facade counts as none.
    static ZelvaneAds* Instance();
    // What Instance() keeps; set by creation and by the look-up only (public for the registry).
    static inline thread_local engine::Ref<ZelvaneAds> _instance;

    // The reward module's completion step, run by the rewarded-video completion handler after its
    // line. Set once from a static initialiser: `static const bool r =
    // ZelvaneAds::register_rewarded_completion(&f);`
    using RewardedCompletion = void (*)();
    static bool register_rewarded_completion(RewardedCompletion step);
    static RewardedCompletion rewarded_completion();

    void awake() override;
    void start() override;
    void on_destroy() override;

    void initializeAds();
    void HideBanner();
    void ShowSmartBanner();
    void ShowBigBannerTopLeft();
    void ShowBigBannerTopRight();
    void ShowInterstitial();
    // `nativePanel` and `adIcon` are the scene objects the SDK draws into; an empty one is an
    // error of the guarded block.
    void ShowNativeAd(engine::Ref<engine::GameObject> nativePanel);
    void HideNativeAd();
    void ShowAdIcon(engine::Ref<engine::GameObject> adIcon);
    void HideAdIcon(engine::Ref<engine::GameObject> adIcon);
    // The caller's index, not the scene's: SceneIndex is left as it is.
    void MoreAppsShowAdIcon(engine::Ref<engine::GameObject> adIcon, int32_t sceneIndex);
    void MoreAppsHideAdIcon(engine::Ref<engine::GameObject> adIcon, int32_t sceneIndex);
    void ShowRewardedVideo();
    void LoadRewardedVideo();
    // Not guarded: an SDK error reaches the caller.
    bool IsRewardedVideoAvailable();
    void RateUs();
    void MoreApps();

    // Bound to scene events; no SDK event leads here.
    void onRewardedVideoCompleted();

  private:
    void GetSceneIndex();

    void onMediationInitialization();
    void onInterstitialAdShown();
    void onInterstitialAdClicked();
    void onVideoAdShown();
    void onVideoAdClicked();
    void onRewardedVideoAdShown();
    void onRewardedVideoAdCompleted();
    void onRewardedVideoAdClick();
    void onPopupAdShown();
    void onNativeAdLoaded();
    void onNativeAdFailedToLoad();

    void subscribe();

    // The facade handed out when the look-up itself fails; it belongs to no scene object.
    static inline thread_local ZelvaneAds* detached_ = nullptr;

    bool duplicate_ = false;  // destroyed at creation: it neither starts nor hears SDK events
    std::vector<uint64_t> subscriptions_;
};

}  // namespace game

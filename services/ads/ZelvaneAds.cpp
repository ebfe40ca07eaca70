/*
 * Forwards the game's ad requests to the SDK and listens to the SDK's events. In `awake` one
 * facade per thread claims `_instance` and subscribes, while a second one destroys itself; `start`
 * then records the scene index and initialises the SDK. Show, hide and load operations run inside
 * `guarded`, which logs errors instead of passing them on. Events come back through a table of
 * member functions, and a completed rewarded video also runs the registered completion step.
 * `on_destroy` gives the subscriptions back.
 */
#include "services/ads/ZelvaneAds.h"

#include <exception>
#include <iterator>
#include <string_view>

#include "engine/platform/platform.h"
#include "engine/sdk/sdk.h"

namespace game {
namespace {

ZelvaneAds::RewardedCompletion& completion_step() {
    // Function-local, so that a registration from another file's static initialiser finds it.
    static ZelvaneAds::RewardedCompletion step = nullptr;
    // Returned by reference, so registration writes the same slot that the completion handler
    // reads.
    return step;
}

// The facade's guarded block: an error becomes one error-log line with its message.
template <class F>
void guarded(F&& fn) {
    // A throw skips the rest of `fn`, yet the caller returns normally and is not told. In
    // `initializeAds`, for example, a failing `initialise` means that neither the rewarded load
    // nor `HideBanner` runs.
    try {
        fn();
    } catch (const std::exception& e) {
        engine::log::error(e.what());
    } catch (...) {
        // Catches thrown values not derived from std::exception, which carry no message to log.
        engine::log::error("unknown error");
    }
}

// Call this inside a guarded block, so that the error from an empty reference is logged there and
// does not reach the game.
uint64_t object_id(const engine::Ref<engine::GameObject>& o) { return o->id(); }

struct Handler {
    std::string_view event;
    void (ZelvaneAds::*fn)();
};

}  // namespace

// The constant true gives a static initialiser a value to store. There is one slot, so a later
// registration replaces the earlier step.
bool ZelvaneAds::register_rewarded_completion(RewardedCompletion step) {
    completion_step() = step;
    return true;
}

ZelvaneAds::RewardedCompletion ZelvaneAds::rewarded_completion() { return completion_step(); }

// A live facade is returned without searching. When the search finds nothing, null is stored and
// the next call searches again; a detached facade is made only when the search throws.
ZelvaneAds* ZelvaneAds::Instance() {
    if (!_instance) {
        try {
            _instance = engine::find_object_of_type<ZelvaneAds>();
        } catch (const std::exception& e) {
            engine::log::debug(e.what());
            // Kept for the rest of the process (freed only when a later failure replaces it): the
            // object table it is listed in may be gone before static destructors run.
            delete detached_;
            detached_ = new ZelvaneAds();
            _instance = detached_;
        }
    }
    return _instance.get();
}

// There are three cases: no facade is kept yet, so this one claims the place; an earlier
// `Instance()` look-up already stored this one, so it goes straight on to subscribe; or another
// facade is kept, and this one withdraws.
void ZelvaneAds::awake() {
    if (!_instance) {
        _instance = this;
    } else if (_instance.get() != this) {
        // Marked before destruction is requested, so that `start`, should it still run, returns at
        // once and does not initialise the SDK again.
        duplicate_ = true;
        engine::destroy(&game_object());
        return;
    }
    subscribe();
}

void ZelvaneAds::subscribe() {
    // Events arrive on the main thread; each reaches this facade while it lives.
    static constexpr Handler kHandlers[] = {
        {"onMediationInitialization", &ZelvaneAds::onMediationInitialization},
        {"onInterstitialAdShown", &ZelvaneAds::onInterstitialAdShown},
        {"onInterstitialAdClicked", &ZelvaneAds::onInterstitialAdClicked},
        {"onVideoAdShown", &ZelvaneAds::onVideoAdShown},
        {"onVideoAdClicked", &ZelvaneAds::onVideoAdClicked},
        {"onRewardedVideoAdShown", &ZelvaneAds::onRewardedVideoAdShown},
        {"onRewardedVideoAdCompleted", &ZelvaneAds::onRewardedVideoAdCompleted},
        {"onRewardedVideoAdClick", &ZelvaneAds::onRewardedVideoAdClick},
        {"onPopupAdShown", &ZelvaneAds::onPopupAdShown},
        {"onNativeAdLoaded", &ZelvaneAds::onNativeAdLoaded},
        {"onNativeAdFailedToLoad", &ZelvaneAds::onNativeAdFailedToLoad},
    };
    // Stops the build when the SDK's event list and this table differ in length. It compares
    // counts only, so a misspelt event name passes.
    static_assert(std::size(kHandlers) == engine::sdk::kAdEvents.size());
    engine::sdk::AdSdk& sdk = engine::sdk::ads();
    // The handlers hold this reference rather than a bare `this` and test it at each event, so an
    // event raised after the facade is gone does nothing.
    engine::Ref<ZelvaneAds> self(this);
    for (const Handler& h : kHandlers)
        subscriptions_.push_back(sdk.subscribe(h.event, [self, fn = h.fn](const std::string&) {
            if (ZelvaneAds* ads = self.get()) (ads->*fn)();
        }));
}

void ZelvaneAds::start() {
    if (duplicate_) return;
    engine::log::debug("ZelvaneAds: initialising the ad SDK");
    // Must come before `initializeAds`, which uses `SceneIndex` for the first rewarded load
    // without refreshing it.
    GetSceneIndex();
    initializeAds();
}

void ZelvaneAds::on_destroy() {
    // A duplicate never subscribed, so it leaves here without touching the SDK.
    if (subscriptions_.empty()) return;
    engine::sdk::AdSdk& sdk = engine::sdk::ads();
    for (uint64_t id : subscriptions_) sdk.unsubscribe(id);
    subscriptions_.clear();
}

// Operations tied to the active scene call this first, because the scene may have changed since
// the last one.
void ZelvaneAds::GetSceneIndex() { SceneIndex = engine::scene::active_build_index(); }

void ZelvaneAds::initializeAds() {
    guarded([&] {
        engine::sdk::AdSdk& sdk = engine::sdk::ads();
        // Consent is passed on here, so `userConsent` must be set before `start` runs; a later
        // change does not reach the SDK unless this operation is called again.
        sdk.initialise(userConsent);
        sdk.load_rewarded(SceneIndex);
        HideBanner();
    });
}

void ZelvaneAds::HideBanner() {
    guarded([&] {
        engine::log::debug("HideBanner");
        engine::sdk::ads().hide_banner();
    });
}

void ZelvaneAds::ShowSmartBanner() {
    GetSceneIndex();
    guarded([&] {
        engine::sdk::AdSdk& sdk = engine::sdk::ads();
        // Takes down the current banner before asking for the next. If this throws, neither the
        // debug line nor `show_banner` follows.
        sdk.hide_banner();
        engine::log::debug("ShowSmartBanner");
        sdk.show_banner(SceneIndex);
    });
}

void ZelvaneAds::ShowBigBannerTopLeft() {
    guarded([&] {
        engine::sdk::AdSdk& sdk = engine::sdk::ads();
        sdk.hide_banner();
        engine::log::debug("ShowBigBannerTopLeft");
        // The placement is fixed, so `SceneIndex` is neither read nor refreshed. In the scene with
        // build index 1, `ShowSmartBanner` asks for this same placement.
        sdk.show_banner(1);
    });
}

void ZelvaneAds::ShowBigBannerTopRight() {
    guarded([&] {
        engine::sdk::AdSdk& sdk = engine::sdk::ads();
        sdk.hide_banner();
        engine::log::debug("ShowBigBannerTopRight");
        sdk.show_banner(0);
    });
}

void ZelvaneAds::ShowInterstitial() {
    GetSceneIndex();
    guarded([&] {
        engine::log::debug("ShowInterstitial");
        // With build index 3 active, for example, the SDK is asked for placement 3.
        engine::sdk::ads().show_interstitial(SceneIndex);
    });
}

void ZelvaneAds::ShowNativeAd(engine::Ref<engine::GameObject> nativePanel) {
    GetSceneIndex();
    guarded([&] {
        engine::log::debug("ShowNativeAd");
        // The SDK receives the panel's object id, not a reference to the panel.
        engine::sdk::ads().show_native(object_id(nativePanel), SceneIndex);
    });
}

// Uses the scene active now, not the one active when the ad was shown. An ad shown in scene 2 must
// be hidden while scene 2 is active, or the call names another placement.
void ZelvaneAds::HideNativeAd() {
    GetSceneIndex();
    guarded([&] {
        engine::log::debug("HideNativeAd");
        engine::sdk::ads().hide_native(SceneIndex);
    });
}

void ZelvaneAds::ShowAdIcon(engine::Ref<engine::GameObject> adIcon) {
    GetSceneIndex();
    guarded([&] {
        engine::log::debug("ShowAdIcon");
        engine::sdk::ads().show_icon(object_id(adIcon), SceneIndex);
    });
}

void ZelvaneAds::HideAdIcon(engine::Ref<engine::GameObject> adIcon) {
    GetSceneIndex();
    guarded([&] {
        engine::log::debug("HideAdIcon");
        engine::sdk::ads().hide_icon(object_id(adIcon), SceneIndex);
    });
}

// For callers that choose the placement themselves: pass the same `sceneIndex` to
// `MoreAppsHideAdIcon` to address the same icon placement after a scene change.
void ZelvaneAds::MoreAppsShowAdIcon(engine::Ref<engine::GameObject> adIcon, int32_t sceneIndex) {
    guarded([&] {
        engine::log::debug("MoreAppsShowAdIcon");
        engine::sdk::ads().show_icon(object_id(adIcon), sceneIndex);
    });
}

void ZelvaneAds::MoreAppsHideAdIcon(engine::Ref<engine::GameObject> adIcon, int32_t sceneIndex) {
    guarded([&] {
        engine::log::debug("MoreAppsHideAdIcon");
        engine::sdk::ads().hide_icon(object_id(adIcon), sceneIndex);
    });
}

// Neither checks that a video is ready nor requests the next one; callers use
// `IsRewardedVideoAvailable` and `LoadRewardedVideo` for that.
void ZelvaneAds::ShowRewardedVideo() {
    GetSceneIndex();
    guarded([&] {
        engine::log::debug("ShowRewardedVideo");
        engine::sdk::ads().show_rewarded(SceneIndex);
    });
}

void ZelvaneAds::LoadRewardedVideo() {
    GetSceneIndex();
    guarded([&] {
        engine::log::debug("LoadRewardedVideo");
        engine::sdk::ads().load_rewarded(SceneIndex);
    });
}

bool ZelvaneAds::IsRewardedVideoAvailable() {
    // Refreshed first, so the answer concerns the placement that `ShowRewardedVideo` would use in
    // this scene.
    GetSceneIndex();
    engine::log::debug("IsRewardedVideoAvailable");
    return engine::sdk::ads().is_rewarded_available(SceneIndex);
}

void ZelvaneAds::RateUs() {
    guarded([&] {
        engine::platform::app().open_url(engine::sdk::ads().rate_us_url());
        // Written after the link is opened, so the line is missing when either call throws;
        // `MoreApps` logs first and leaves its line even then.
        engine::log::debug("RateUs");
    });
}

void ZelvaneAds::MoreApps() {
    guarded([&] {
        engine::log::debug("MoreApps");
        engine::platform::app().open_url(engine::sdk::ads().more_apps_url());
    });
}

// Writes its line only. The completion step belongs to the similarly named
// `onRewardedVideoAdCompleted`, which the SDK event reaches.
void ZelvaneAds::onRewardedVideoCompleted() { engine::log::debug("onRewardedVideoCompleted"); }

void ZelvaneAds::onMediationInitialization() {
    engine::log::debug("Native Callabcks onMediationInitialization");
}
void ZelvaneAds::onInterstitialAdShown() { engine::log::debug("Native Callabcks onInterstitialAdShown"); }
void ZelvaneAds::onInterstitialAdClicked() { engine::log::debug("Native Callabcks onInterstitialAdClicked"); }
void ZelvaneAds::onVideoAdShown() { engine::log::debug("Native Callabcks onVideoAdShown"); }
void ZelvaneAds::onVideoAdClicked() { engine::log::debug("Native Callabcks onVideoAdClicked"); }
void ZelvaneAds::onRewardedVideoAdShown() { engine::log::debug("Native Callabcks onRewardedVideoAdShown"); }

void ZelvaneAds::onRewardedVideoAdCompleted() {
    // With no step registered, this line is all that happens. The step runs outside `guarded`, so
    // an error in it passes to whoever raised the event.
    engine::log::debug("Native Callabcks onRewardedVideoAdCompleted");
    // The reward buttons come back; the reward itself is granted elsewhere.
    if (RewardedCompletion step = completion_step()) step();
}

void ZelvaneAds::onRewardedVideoAdClick() { engine::log::debug("Native Callabcks onRewardedVideoAdClick"); }
void ZelvaneAds::onPopupAdShown() { engine::log::debug("Native Callabcks onPopupAdShown"); }
void ZelvaneAds::onNativeAdLoaded() { engine::log::debug("Native Callabcks onNativeAdLoaded"); }
void ZelvaneAds::onNativeAdFailedToLoad() { engine::log::debug("Native Callabcks onNativeAdFailedToLoad"); }

// The SDK event handlers are left out, as they are reached through the table in `subscribe`, not
// by a registered name.
RS_REFLECT(ZelvaneAds) {
    r.field("userConsent", &ZelvaneAds::userConsent);
    r.field("SceneIndex", &ZelvaneAds::SceneIndex);
    r.static_field("_instance", [] { return &ZelvaneAds::_instance; });
    r.op("initializeAds", &ZelvaneAds::initializeAds);
    r.op("HideBanner", &ZelvaneAds::HideBanner);
    r.op("ShowSmartBanner", &ZelvaneAds::ShowSmartBanner);
    r.op("ShowBigBannerTopLeft", &ZelvaneAds::ShowBigBannerTopLeft);
    r.op("ShowBigBannerTopRight", &ZelvaneAds::ShowBigBannerTopRight);
    r.op("ShowInterstitial", &ZelvaneAds::ShowInterstitial);
    r.op("ShowNativeAd", &ZelvaneAds::ShowNativeAd);
    r.op("HideNativeAd", &ZelvaneAds::HideNativeAd);
    r.op("ShowAdIcon", &ZelvaneAds::ShowAdIcon);
    r.op("HideAdIcon", &ZelvaneAds::HideAdIcon);
    r.op("MoreAppsShowAdIcon", &ZelvaneAds::MoreAppsShowAdIcon);
    r.op("MoreAppsHideAdIcon", &ZelvaneAds::MoreAppsHideAdIcon);
    r.op("ShowRewardedVideo", &ZelvaneAds::ShowRewardedVideo);
    r.op("LoadRewardedVideo", &ZelvaneAds::LoadRewardedVideo);
    r.op("IsRewardedVideoAvailable", &ZelvaneAds::IsRewardedVideoAvailable);
    r.op("RateUs", &ZelvaneAds::RateUs);
    r.op("MoreApps", &ZelvaneAds::MoreApps);
    r.op("onRewardedVideoCompleted", &ZelvaneAds::onRewardedVideoCompleted);
}

}  // namespace game

/*
 * Sends banner and interstitial requests to the ZelvaneAds facade as screens appear and go.
 * Loading screens, panels and the privacy page also hide the icon placement, whether or not a
 * facade exists. Disabling a panel or the privacy page asks for the smart banner and shows the
 * icon again. The one state kept between calls is isBack.
 */
#include "services/ads/BannerPlacements.h"

#include "services/ads/AdViews.h"
#include "services/ads/ZelvaneAds.h"

namespace game {
namespace {

// Any value but TopRight is the top-left banner.
void show_big_banner(ZelvaneAds& ads, BannerPostion position) {
    if (position == BannerPostion::TopRight)
        ads.ShowBigBannerTopRight();
    else
        ads.ShowBigBannerTopLeft();
}

}  // namespace

void ShowSmartBanner::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowSmartBanner();
}

void SelectionSceneAds::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) {
        ads->ShowInterstitial();
        ads->ShowSmartBanner();
    }
}

void BackToMainMenuAd::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) {
        if (isBack) ads->ShowInterstitial();
        ads->ShowSmartBanner();
    }
    // Set outside the facade check, so an enabling without a facade also counts as the first.
    isBack = true;
}

void LoadingAd::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) show_big_banner(*ads, BigBannerPostion);
    hide_icon_placement();
}

// Tied to destruction, not disabling: a loading screen that is merely disabled does not hide its
// banner.
void LoadingAd::on_destroy() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->HideBanner();
}

void PanelAds::on_enable() {
    hide_icon_placement();
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) {
        if (!engine::find_object_of_type<ZelvaneNativeAd>()) show_big_banner(*ads, BigBannerPostion);
        ads->ShowInterstitial();
    }
}

void PanelAds::on_disable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowSmartBanner();
    show_icon_placement();
    engine::log::debug("PanelAds disabled");
}

void PanelAds::on_destroy() {
    // Takes back the icon if on_disable has just shown it; the banner is left as it is.
    hide_icon_placement();
    engine::log::debug("PanelAds destroyed");
}

void PrivacyPolicyAd::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->HideBanner();
    hide_icon_placement();
}

void PrivacyPolicyAd::on_disable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowSmartBanner();
    show_icon_placement();
}

RS_REFLECT(ShowSmartBanner) {}
RS_REFLECT(SelectionSceneAds) {}
// isBack is thread_local, so a function fetches its address in the calling thread; one stored
// address would serve one thread's copy.
RS_REFLECT(BackToMainMenuAd) { r.static_field("isBack", [] { return &BackToMainMenuAd::isBack; }); }
RS_REFLECT(LoadingAd) { r.field("BigBannerPostion", &LoadingAd::BigBannerPostion); }
RS_REFLECT(PanelAds) { r.field("BigBannerPostion", &PanelAds::BigBannerPostion); }
RS_REFLECT(PrivacyPolicyAd) {}

}  // namespace game

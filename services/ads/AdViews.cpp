/*
 * Ties ad areas to the life of their scene objects: enabling one passes its object to the
 * ZelvaneAds facade, and disabling it asks for the hide. No record of what is showing is kept
 * here, so repeated calls are passed on again. Without a facade instance just the debug line is
 * written.
 */
#include "services/ads/AdViews.h"

#include "services/ads/ZelvaneAds.h"

namespace game {

void ZelvaneIconAd::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowAdIcon(&game_object());
    engine::log::debug("ZelvaneIconAd enabled");
}

void ZelvaneIconAd::on_disable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->HideAdIcon(&game_object());
    engine::log::debug("ZelvaneIconAd disabled");
}

void ZelvaneNativeAd::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowNativeAd(&game_object());
    engine::log::debug("ZelvaneNativeAd enabled");
}

void ZelvaneNativeAd::on_disable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->HideNativeAd();
    engine::log::debug("ZelvaneNativeAd disabled");
}

void MoreAppsAdIcon::on_enable() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->MoreAppsShowAdIcon(&game_object(), sceneIndex);
    engine::log::debug("MoreAppsAdIcon enabled");
}

void MoreAppsAdIcon::on_disable() {
    // sceneIndex is read afresh here, so it must still hold the value used at the show for both
    // calls to match.
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->MoreAppsHideAdIcon(&game_object(), sceneIndex);
    engine::log::debug("MoreAppsAdIcon disabled");
}

void hide_icon_placement() {
    // Called as a plain method, so its debug line is written here too.
    if (ZelvaneIconAd* icon = engine::find_object_of_type<ZelvaneIconAd>()) icon->on_disable();
}

void show_icon_placement() {
    if (ZelvaneIconAd* icon = engine::find_object_of_type<ZelvaneIconAd>()) icon->on_enable();
}

RS_REFLECT(ZelvaneIconAd) {}
RS_REFLECT(ZelvaneNativeAd) {}
RS_REFLECT(MoreAppsAdIcon) { r.field("sceneIndex", &MoreAppsAdIcon::sceneIndex); }

}  // namespace game

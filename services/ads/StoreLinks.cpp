/*
 * Connects store buttons to the ad facade, reloads scene 0 on request, and opens store pages or a
 * feedback mail directly through the platform. The buttons look the facade up once in `start` and
 * hold on to it. The `AGameUtils` operations do not use the facade; each calls `settle` first so
 * that the package name is in place.
 */
#include "services/ads/StoreLinks.h"

#include "engine/platform/platform.h"
#include "services/ads/ZelvaneAds.h"
#include "services/ads/cipher/passphrase.h"

namespace game {

void MoreGames::start() {
    MoreAppsButton = game_object().get_component<engine::Button>();
    // Bound to this facade: a click after it is gone is a missing-reference error.
    if (engine::Ref<ZelvaneAds> ads = ZelvaneAds::Instance())
        MoreAppsButton->add_listener(*this, [ads] { ads->MoreApps(); });
}

void RateUS::start() {
    RateUSButton = game_object().get_component<engine::Button>();
    // The look-up happens once: without a facade at this moment no listener is added, and one
    // created later is not picked up.
    if (engine::Ref<ZelvaneAds> ads = ZelvaneAds::Instance())
        RateUSButton->add_listener(*this, [ads] { ads->RateUs(); });
}

void MiniGameIndex::LoadScene() { engine::scene::load(0); }

const std::string& AGameUtils::Cipher_Passwords() { return EncryptStringSample::cipher_passphrase(); }

// Reads the package name once per thread, as these statics are thread_local. `settled` is set
// last, so if the platform call throws, the next operation tries again.
void AGameUtils::settle() {
    if (settled) return;
    PACKAGE_NAME = engine::platform::app().package_id();
    settled = true;
}

void AGameUtils::rateUsLink() {
    settle();
    engine::platform::app().open_url("market://details?id=" + PACKAGE_NAME);
}

void AGameUtils::moreAppsLink() {
    settle();
    engine::platform::app().open_url("market://search?q=pub:" + MORE_APPS_DN);
}

void AGameUtils::SendFeedbackMail() {
    settle();
    engine::platform::PluginObject mail = engine::platform::plugins()
                                              .find_class(engine::platform::kFeedbackMailClass)
                                              .call_static_object("instance");
    // The arguments are matched by position, so keep their order; `PACKAGE_NAME` is filled only by
    // the `settle` call above.
    mail.call("sendEmail", {PRODUCT_NAME, PACKAGE_NAME, EMAIL_VERSION, EMAIL_ID});
}

RS_REFLECT(MoreGames) { r.field("MoreAppsButton", &MoreGames::MoreAppsButton); }
RS_REFLECT(RateUS) { r.field("RateUSButton", &RateUS::RateUSButton); }
RS_REFLECT(MiniGameIndex) { r.op("LoadScene", &MiniGameIndex::LoadScene); }

RS_REFLECT(AGameUtils) {
    r.abstract();
    // Each static is given as a function because a thread_local has a separate address in each
    // thread, found when the function runs.
    r.static_field("PRODUCT_NAME", [] { return &AGameUtils::PRODUCT_NAME; });
    r.static_field("PACKAGE_NAME", [] { return &AGameUtils::PACKAGE_NAME; });
    r.static_field("EMAIL_VERSION", [] { return &AGameUtils::EMAIL_VERSION; });
    r.static_field("EMAIL_ID", [] { return &AGameUtils::EMAIL_ID; });
    r.static_field("MORE_APPS_DN", [] { return &AGameUtils::MORE_APPS_DN; });
    r.static_field("settled", [] { return &AGameUtils::settled; });
    r.static_op("rateUsLink", &AGameUtils::rateUsLink);
    r.static_op("moreAppsLink", &AGameUtils::moreAppsLink);
    r.static_op("SendFeedbackMail", &AGameUtils::SendFeedbackMail);
}

}  // namespace game

/*
 * Decides in start whether the consent pages are needed, and loads the main menu after a banner
 * and a wait. With nothing agreed, the splash is hidden and the pages' buttons swap the two panels
 * until OK stores 1; with consent stored, start goes straight to the wait. Both paths meet in
 * main_menu_wait. Pictures are loaded by routines of their own, so a panel's image and its
 * visibility are handled separately.
 */
#include "services/ads/AdsConsentFirstController.h"

#include "engine/platform/platform.h"
#include "services/ads/ZelvaneAds.h"
#include "services/ads/packaged_files.h"

namespace game {

namespace {
// An absent key reads as 0, the same as a withdrawn consent.
int32_t stored_consent() {
    return engine::platform::prefs().get_int(AdsConsentFirstController::kConsentKey, 0);
}
void store_consent(int32_t value) {
    engine::platform::prefs().set_int(AdsConsentFirstController::kConsentKey, value);
}
}  // namespace

void AdsConsentFirstController::start() {
    // Exactly 0 asks; any other stored value counts as agreed.
    if (stored_consent() == 0) {
        load_splash();
        // Hidden while the player decides; On_consentokbutton shows it again.
        UserSplash->set_active(false);
        imagePath1 = packaged::picture_address(packaged::kFirstConsentPicture);
        start_routine(packaged::load_picture(imagePath1, consentad_untickpanel,
                                             [this](const auto&) {
                                                 // The player may have decided while it loaded.
                                                 if (stored_consent() == 0)
                                                     consentad_untickpanel->set_active(true);
                                             }),
                      "picture loader");
        imagePath2 = packaged::picture_address(packaged::kSecondConsentPicture);
        // No callback is given: On_tickbutton is what shows this page.
        start_routine(packaged::load_picture(imagePath2, consenttad_tickpanel), "picture loader");
    } else {
        consentad_untickpanel->set_active(false);
        load_splash();
        start_routine(main_menu_wait(), "main menu wait");
    }
}

void AdsConsentFirstController::On_tickbutton() {
    consenttad_tickpanel->set_active(true);
    consentad_untickpanel->set_active(false);
}

void AdsConsentFirstController::On_Untickbutton() {
    consenttad_tickpanel->set_active(false);
    consentad_untickpanel->set_active(true);
}

void AdsConsentFirstController::On_consentokbutton() {
    UserSplash->set_active(true);
    consentad_untickpanel->set_active(false);
    consenttad_tickpanel->set_active(false);
    // Once 1 is stored, a first-page picture that finishes loading later finds it and does not
    // bring the page back.
    store_consent(1);
    start_routine(main_menu_wait(), "main menu wait");
}

// The open scene is left alone; the pages return when start next reads 0.
void AdsConsentFirstController::On_withdraw() { store_consent(0); }

// Unlike On_consentokbutton it starts no wait, so no menu load follows.
void AdsConsentFirstController::On_consentokMainbutton() { store_consent(1); }

void AdsConsentFirstController::load_splash() {
    // The loader takes the address now; imagePath2 is overwritten right after on a first run.
    imagePath2 = packaged::picture_address(packaged::kSplashPicture);
    start_routine(packaged::load_picture(imagePath2, UserSplash), "picture loader");
}

engine::Routine AdsConsentFirstController::main_menu_wait() {
    // Without a facade the banner is skipped, but the wait and the menu load still follow.
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowBigBannerTopLeft();
    co_await engine::wait_seconds(kMenuDelay);
    engine::scene::load(kMainMenuBuildIndex);
}

RS_REFLECT(AdsConsentFirstController) {
    r.field("consentad_untickpanel", &AdsConsentFirstController::consentad_untickpanel);
    r.field("consenttad_tickpanel", &AdsConsentFirstController::consenttad_tickpanel);
    r.field("UserSplash", &AdsConsentFirstController::UserSplash);
    r.field("imagePath1", &AdsConsentFirstController::imagePath1);
    r.field("imagePath2", &AdsConsentFirstController::imagePath2);
    r.op("On_tickbutton", &AdsConsentFirstController::On_tickbutton);
    r.op("On_Untickbutton", &AdsConsentFirstController::On_Untickbutton);
    r.op("On_consentokbutton", &AdsConsentFirstController::On_consentokbutton);
    r.op("On_withdraw", &AdsConsentFirstController::On_withdraw);
    r.op("On_consentokMainbutton", &AdsConsentFirstController::On_consentokMainbutton);
}

}  // namespace game

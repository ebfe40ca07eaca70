/*
 * Fetches the privacy text and the splash picture when onloadprivacycontent is called. On Android
 * the text arrives through a routine's callback; elsewhere it is read and decrypted before the
 * call goes on. The picture is requested last on both paths, for G_loadingsplash, and its sprite
 * is kept in tempaddsprite.
 */
#include "services/ads/PrivacyTextGetter.h"

#include "engine/platform/platform.h"
#include "services/ads/packaged_files.h"

namespace game {

void PrivacyTextGetter::onloadprivacycontent() {
    filePath = packaged::address(packaged::kPrivacyText);
    imagePath = packaged::address(packaged::kSplashPicture);
    if (engine::platform::app().is_android()) {
        // privacy_Content may still hold its earlier value when this call returns.
        start_routine(packaged::load_privacy_text(filePath, [this](std::string text) { privacy_Content = std::move(text); }),
                      "privacy text");
    } else {
        // A missing file ends the call here, with an error, before the picture is asked for.
        privacy_Content = packaged::decrypt_privacy_text(packaged::read_now(filePath));
        // Off Android the picture loader gets a file URL, while filePath stays bare for read_now.
        imagePath = "file:///" + imagePath;
    }
    start_routine(packaged::load_picture(imagePath, G_loadingsplash,
                                         [this](const std::shared_ptr<engine::Sprite>& s) { tempaddsprite = s; }),
                  "picture loader");
}

RS_REFLECT(PrivacyTextGetter) {
    r.field("filePath", &PrivacyTextGetter::filePath);
    r.field("imagePath", &PrivacyTextGetter::imagePath);
    r.field("G_loadingsplash", &PrivacyTextGetter::G_loadingsplash);
    r.field("tempaddsprite", &PrivacyTextGetter::tempaddsprite);
    r.static_field("privacy_Content", [] { return &PrivacyTextGetter::privacy_Content; });
    r.op("onloadprivacycontent", &PrivacyTextGetter::onloadprivacycontent);
}

}  // namespace game

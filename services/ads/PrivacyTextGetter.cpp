#include "services/ads/PrivacyTextGetter.h"

#include "engine/platform/platform.h"
#include "services/ads/StoreLinks.h"
#include "services/ads/cipher/string_cipher.h"
#include "services/ads/packaged_files.h"

namespace game {

namespace {
std::string decrypted(const std::string& file_text) {
    return EncryptStringSample::StringCipher::Decrypt(file_text, AGameUtils::Cipher_Passwords());
}
}  // namespace

void PrivacyTextGetter::onloadprivacycontent() {
    filePath = packaged::address(packaged::kPrivacyText);
    imagePath = packaged::address(packaged::kSplashPicture);
    if (engine::platform::app().is_android()) {
        start_routine(load_through_url_loader(), "privacy text");
    } else {
        // A missing file ends the call here, with an error, before the picture is asked for.
        privacy_Content = decrypted(packaged::read_now(filePath));
        imagePath = "file:///" + imagePath;
    }
    start_routine(packaged::load_picture(imagePath, G_loadingsplash,
                                         [this](const std::shared_ptr<engine::Sprite>& s) { tempaddsprite = s; }),
                  "picture loader");
}

engine::Routine PrivacyTextGetter::load_through_url_loader() {
    engine::platform::UrlRequest request = engine::platform::urls().load(filePath);
    // Named, not a temporary inside the co_await: built with GCC 12, the temporary's captured
    // request was freed while the wait still held it.
    std::function<bool()> arrived = [request] { return request.done(); };
    co_await engine::wait_until(arrived);
    if (!request.ok()) {
        engine::log::debug("filenotfound");
        co_return;
    }
    privacy_Content = decrypted(request.text());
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

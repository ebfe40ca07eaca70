#include "services/ads/Privacy_PolicyUIText.h"

#include "engine/platform/platform.h"
#include "services/ads/AdsConsentFirstController.h"
#include "services/ads/StoreLinks.h"
#include "services/ads/cipher/string_cipher.h"
#include "services/ads/packaged_files.h"

namespace game {

void Privacy_PolicyUIText::start() {
    if (engine::scene::active_build_index() != 0) {
        if (check) {
            fill();
            return;
        }
        check = true;
        load();
        return;
    }
    // The consent scene: a returning player never sees the text there.
    if (check || engine::platform::prefs().get_int(AdsConsentFirstController::kConsentKey, 0) != 0) return;
    check = true;
    load();
}

void Privacy_PolicyUIText::PrivacyEnd() { engine::log::debug("PrivacyEnd"); }

void Privacy_PolicyUIText::load() {
    filePath = packaged::address(packaged::kPrivacyText);
    if (engine::platform::app().is_android()) {
        start_routine(load_through_url_loader(), "privacy text");
        return;
    }
    // A missing file ends the load here, with an error: the texts keep what they show.
    result = packaged::read_now(filePath);
    result = EncryptStringSample::StringCipher::Decrypt(result, AGameUtils::Cipher_Passwords());
    fill();
}

engine::Routine Privacy_PolicyUIText::load_through_url_loader() {
    engine::platform::UrlRequest request = engine::platform::urls().load(filePath);
    // Named, not a temporary inside the co_await: built with GCC 12, the temporary's captured
    // request was freed while the wait still held it.
    std::function<bool()> arrived = [request] { return request.done(); };
    co_await engine::wait_until(arrived);
    if (!request.ok()) {
        engine::log::debug("filenotfound");
        co_return;
    }
    result = request.text();
    result = EncryptStringSample::StringCipher::Decrypt(result, AGameUtils::Cipher_Passwords());
    fill();
}

void Privacy_PolicyUIText::fill() {
    for (auto& text : privacyUI) text->text = result;
}

RS_REFLECT(Privacy_PolicyUIText) {
    r.field("privacyUI", &Privacy_PolicyUIText::privacyUI);
    r.field("filePath", &Privacy_PolicyUIText::filePath);
    r.static_field("result", [] { return &Privacy_PolicyUIText::result; });
    r.static_field("check", [] { return &Privacy_PolicyUIText::check; });
    r.op("PrivacyEnd", &Privacy_PolicyUIText::PrivacyEnd);
}

}  // namespace game

/*
 * Decides at scene start whether the policy must be decrypted or can be taken from memory, then
 * copies it into the panel's texts. `start` picks the path, and `load` obtains the text at once,
 * or through a routine on Android. The static `check` and `result` carry the state from one
 * scene's instance to the next.
 */
#include "services/ads/Privacy_PolicyUIText.h"

#include "engine/platform/platform.h"
#include "services/ads/AdsConsentFirstController.h"
#include "services/ads/packaged_files.h"

namespace game {

void Privacy_PolicyUIText::start() {
    if (engine::scene::active_build_index() != 0) {
        if (check) {
            fill();
            return;
        }
        // Set before loading, so another instance that starts outside the consent scene takes the
        // branch above instead of loading a second time.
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
        // The text arrives through the callback, so `fill` has to run inside it; right after
        // `start_routine`, `result` could still hold its earlier value.
        start_routine(packaged::load_privacy_text(filePath,
                                                  [this](std::string text) {
                                                      result = std::move(text);
                                                      fill();
                                                  }),
                      "privacy text");
        return;
    }
    // A missing file ends the load here, with an error: the texts keep what they show.
    result = packaged::decrypt_privacy_text(packaged::read_now(filePath));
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

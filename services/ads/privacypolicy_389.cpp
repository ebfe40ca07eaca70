/*
 * Two click handlers swap the privacy panel and the button that opens it. Each plays the sound
 * first, then gives the scroll view and close button one active state and the opening button the
 * opposite one.
 */
#include "services/ads/privacypolicy_389.h"

#include "engine/media/media.h"

namespace game {

namespace {
// Called before a handler changes anything, so an object without an audio source throws while the
// panel is still in its old state.
engine::AudioSource& own_source(const privacypolicy_389& p) {
    if (auto* s = p.game_object().get_component<engine::AudioSource>()) return *s;
    throw engine::MissingReferenceError(p.game_object().name + " has no AudioSource");
}
}  // namespace

void privacypolicy_389::OnPrivacyButtonClicked() {
    own_source(*this).play_one_shot(buttonSound);
    scrollview->set_active(true);
    crossbt->set_active(true);
    privacyButton->set_active(false);
}

void privacypolicy_389::OnExitButtonClicked() {
    own_source(*this).play_one_shot(buttonSound);
    scrollview->set_active(false);
    crossbt->set_active(false);
    privacyButton->set_active(true);
}

RS_REFLECT(privacypolicy_389) {
    r.field("scrollview", &privacypolicy_389::scrollview);
    r.field("crossbt", &privacypolicy_389::crossbt);
    r.field("privacyButton", &privacypolicy_389::privacyButton);
    r.field("buttonSound", &privacypolicy_389::buttonSound);
    r.op("OnPrivacyButtonClicked", &privacypolicy_389::OnPrivacyButtonClicked);
    r.op("OnExitButtonClicked", &privacypolicy_389::OnExitButtonClicked);
}

}  // namespace game

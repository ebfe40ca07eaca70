// Opens and closes the privacy panel: the scroll view with the privacy texts and its close button
// come up in place of the button that opened them, and back.
#pragma once

#include <memory>

#include "engine/api.h"
#include "engine/media/texture.h"

namespace game {

class privacypolicy_389 : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> scrollview;
    engine::Ref<engine::GameObject> crossbt;        // closes the panel
    engine::Ref<engine::GameObject> privacyButton;  // opens it
    std::shared_ptr<engine::AudioClip> buttonSound;  // played on this object's audio source

    void OnPrivacyButtonClicked();
    void OnExitButtonClicked();
};

}  // namespace game

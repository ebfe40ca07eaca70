// The start button of the mission dialog: closes the dialog, starts the countdown, moves the camera
// to the mission view and shows the in-game controls.
#pragma once

#include <memory>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class startmission_389 : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> maincam;  // the point the camera follows during the mission
    engine::Ref<engine::GameObject> missionDialoge;
    std::shared_ptr<engine::AudioClip> btnsound;
    // Game-wide: while true the back key does not pause. Only the in-game dialogs change it; true at
    // launch, so the back key does nothing until a pause has been resumed once.
    static inline thread_local bool again = true;

    void StartMission();
};

}  // namespace game

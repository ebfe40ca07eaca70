// Opens a gameplay scene before its first frame: the mission statement, the countdown, the
// mission camera and the in-game controls; then switches its own object off. The skip button
// of the opening is bound to the same operation.
#pragma once

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class Start_game : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> dialogmission;
    engine::Ref<engine::GameObject> animationstopbt;  // the skip button
    engine::Ref<engine::Transform> maincam;           // followed during the mission
    engine::Ref<engine::Text> statementtxt;

    void start() override;

    void stopstartanim();

    // The statement of a build index, or null where the scene's own text stays.
    static const char* statement_for(int build_index);
};

}  // namespace game

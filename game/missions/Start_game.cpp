/*
 * Takes a scene from its opening into play in one pass. start() and the skip button both go
 * through stopstartanim, which sets up components on the main camera: the countdown, the follow
 * camera and the dialogs that show the controls.
 */
#include "game/missions/Start_game.h"

#include "game/missions/GameDialogs_389.h"
#include "game/missions/TimeController_389.h"
#include "game/missions/lookup.h"
#include "game/camera/SmoothFollow.h"

namespace game {

using missions::component_on;
using missions::main_camera;

void Start_game::start() {
    component_on<SmoothFollow>(main_camera()).set_enabled(true);
    stopstartanim();
}

void Start_game::stopstartanim() {
    stop_all_routines();
    if (const char* text = statement_for(engine::scene::active_build_index())) statementtxt->text = text;
    dialogmission->set_active(true);
    engine::GameObject& cam = main_camera();
    auto& follow = component_on<SmoothFollow>(cam);
    follow.set_enabled(false);
    animationstopbt->set_active(false);
    dialogmission->set_active(false);
    // Enabling this component starts the countdown. Its on_enable acts only the first time, so a
    // repeated call does not refill the time.
    component_on<TimeController_389>(cam).set_enabled(true);
    follow.set_enabled(true);
    follow.target = follow.playercam;
    follow.distance = 9;
    follow.height = 3;
    // The camera keeps these last values: maincam as target, distance 9 and height 5.
    follow.target = maincam;
    follow.distance = 9;
    follow.height = 5;
    component_on<GameDialogs_389>(cam).ShowUI();
    game_object().set_active(false);
}

// Indices 2 to 4 share one statement. An index such as 7 gives null, and stopstartanim then skips
// the assignment.
const char* Start_game::statement_for(int build_index) {
    switch (build_index) {
        case 2:
        case 3:
        case 4: return "Go Fight with Gangster";
        case 5: return "Plant the bomb on the Army Jeep";
        case 6: return "Plant the bomb on the Bridge";
        default: return nullptr;
    }
}

RS_REFLECT(Start_game) {
    r.field("dialogmission", &Start_game::dialogmission);
    r.field("animationstopbt", &Start_game::animationstopbt);
    r.field("maincam", &Start_game::maincam);
    r.field("statementtxt", &Start_game::statementtxt);
    r.op("stopstartanim", &Start_game::stopstartanim);
}

}  // namespace game

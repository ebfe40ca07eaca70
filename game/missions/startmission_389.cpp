/*
 * Carries out the start press step by step, working on behaviours looked up on the object tagged
 * "MainCamera"; a failed look-up throws, so steps already taken stay in effect and later ones do
 * not run.
 */
#include "game/missions/startmission_389.h"

#include "game/missions/GameDialogs_389.h"
#include "game/missions/TimeController_389.h"
#include "game/missions/lookup.h"
#include "game/camera/SmoothFollow.h"

namespace game {

using missions::component_on;

void startmission_389::StartMission() {
    component_on<engine::AudioSource>(game_object()).play_one_shot(btnsound);
    missionDialoge->set_active(false);
    engine::GameObject& cam = missions::main_camera();
    // Enabling this behaviour for the first time is what starts its countdown, so no separate
    // start call is needed.
    component_on<TimeController_389>(cam).set_enabled(true);
    auto& follow = component_on<SmoothFollow>(cam);
    follow.set_enabled(true);
    follow.player_cams();
    follow.CameraSwitch(engine::Ref<engine::Transform>(&maincam->transform()), 77, 28);
    component_on<GameDialogs_389>(cam).ShowUI();
}

RS_REFLECT(startmission_389) {
    r.field("maincam", &startmission_389::maincam);
    r.field("missionDialoge", &startmission_389::missionDialoge);
    r.field("btnsound", &startmission_389::btnsound);
    r.static_field("again", [] { return &startmission_389::again; });
    r.op("StartMission", &startmission_389::StartMission);
}

}  // namespace game

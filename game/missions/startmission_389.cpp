#include "game/missions/startmission_389.h"

#include "game/missions/GameDialogs_389.h"
#include "game/missions/TimeController_389.h"
#include "game/player/SmoothFollow.h"

namespace game {
namespace {

template <class T>
T& on(engine::GameObject& go) {
    T* c = go.get_component<T>();
    if (!c) throw engine::MissingReferenceError(go.name + " has no " + engine::Registry::get().find(typeid(T))->name);
    return *c;
}

}  // namespace

void startmission_389::StartMission() {
    auto* source = get_component<engine::AudioSource>();
    if (!source) throw engine::MissingReferenceError("no AudioSource on " + game_object().name);
    source->play_one_shot(btnsound);
    missionDialoge->set_active(false);
    engine::GameObject* cam = engine::find_with_tag("MainCamera");
    if (!cam) throw engine::MissingReferenceError("no scene object tagged \"MainCamera\"");
    on<TimeController_389>(*cam).set_enabled(true);
    auto& follow = on<SmoothFollow>(*cam);
    follow.set_enabled(true);
    follow.player_cams();
    follow.CameraSwitch(engine::Ref<engine::Transform>(&maincam->transform()), 77, 28);
    on<GameDialogs_389>(*cam).ShowUI();
}

RS_REFLECT(startmission_389) {
    r.field("maincam", &startmission_389::maincam);
    r.field("missionDialoge", &startmission_389::missionDialoge);
    r.field("btnsound", &startmission_389::btnsound);
    r.static_field("again", &startmission_389::again);
    r.op("StartMission", &startmission_389::StartMission);
}

}  // namespace game

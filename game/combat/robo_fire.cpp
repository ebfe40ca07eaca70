// RoboTransformControler: the rocket fire button, the weapon launchers' reports, and the hit-counter
// line with the success check. The counter on screen and success are only looked at 6 s of game
// time after each fire call.
#include "engine/api.h"
#include "engine/media/media.h"
#include "game/combat/Rocketbombing.h"
#include "game/missions/GameDialogs_389.h"
#include "game/player/RoboTransformControler.h"

namespace game {

namespace {
constexpr float kHitTextDelay = 6;

void fire_animation(engine::GameObject& form) {
    if (form.name != "robo") return;
    auto* anim = form.get_component<engine::Animator>();
    if (!anim) throw engine::MissingReferenceError("form \"robo\" has no Animator");
    anim->set_trigger("fireplay");
}
}  // namespace

void RoboTransformControler::onfire() {
    engine::GameObject& form = *current_obj;
    engine::Transform* nozzle = form.transform().find("rocketnozzle");
    auto* launcher = nozzle ? nozzle->game_object().get_component<Rocketbombing>() : nullptr;
    if (!launcher)
        throw engine::MissingReferenceError("form \"" + form.name + "\" has no \"rocketnozzle\" with a Rocketbombing");
    launcher->onfirerocket();
    fire_animation(form);
    invoke("updatecarhittext", kHitTextDelay);
}

void RoboTransformControler::onfirewithweaponsystem() {
    fire_animation(*current_obj);
    invoke("updatecarhittext", kHitTextDelay);
}

void RoboTransformControler::updatecarhittext() {
    TotalCarstext->text = engine::to_text(carshitcount) + "/" + engine::to_text(totalcarhit);
    if (carshitcount < totalcarhit) return;
    engine::GameObject* camera = engine::find_with_tag("MainCamera");
    auto* dialogs = camera ? camera->get_component<GameDialogs_389>() : nullptr;
    if (!dialogs) throw engine::MissingReferenceError("no \"MainCamera\" object with a GameDialogs_389");
    dialogs->Dia_Success();
}

RS_REFLECT(RoboTransformControler) {
    r.op("onfire", &RoboTransformControler::onfire);
    r.op("onfirewithweaponsystem", &RoboTransformControler::onfirewithweaponsystem);
    r.op("updatecarhittext", &RoboTransformControler::updatecarhittext);
}

}  // namespace game

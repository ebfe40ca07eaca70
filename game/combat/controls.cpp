#include "game/combat/controls.h"

#include "engine/core/engine.h"
#include "game/combat/RocketColisionChecker.h"
#include "game/player/RoboTransformControler.h"

namespace game {

namespace {
// By reflected class name: the classes register under these names.
template <class T>
T& on_controls(const char* cls) {
    engine::GameObject* controls = engine::find_with_tag("controls");
    if (!controls) throw engine::MissingReferenceError("no active scene object is tagged \"controls\"");
    engine::Component* c = controls->get_component(cls);
    if (!c) throw engine::MissingReferenceError(std::string("the \"controls\" object has no ") + cls);
    return static_cast<T&>(*c);
}
}  // namespace

RoboTransformControler& controls_controller() {
    return on_controls<RoboTransformControler>("RoboTransformControler");
}

void report_shot() {
    RoboTransformControler& controller = controls_controller();
    const engine::OpInfo* op = controller.class_info().op("onfirewithweaponsystem");
    if (!op) throw engine::MissingReferenceError("RoboTransformControler.onfirewithweaponsystem is not registered");
    op->invoke(&controller, {});
}

RocketColisionChecker& controls_hit_checker() { return on_controls<RocketColisionChecker>("RocketColisionChecker"); }

}  // namespace game

/*
 * Resolves the object tagged "controls" afresh on each call and hands out a reference to one of
 * its components, throwing when the object or the component is absent.
 */
#include "game/combat/controls.h"

#include "engine/api.h"
#include "game/combat/RocketColisionChecker.h"
#include "game/player/RoboTransformControler.h"

namespace game {

namespace {
// The text in what only feeds the error message; T alone decides which component is fetched.
template <class T>
T& on_controls(const char* what) {
    engine::GameObject* controls = engine::find_with_tag("controls");
    if (!controls) throw engine::MissingReferenceError("no active scene object is tagged \"controls\"");
    T* c = controls->get_component<T>();
    if (!c) throw engine::MissingReferenceError(std::string("the \"controls\" object has no ") + what);
    return *c;
}
}  // namespace

RoboTransformControler& controls_controller() {
    return on_controls<RoboTransformControler>("RoboTransformControler");
}

RocketColisionChecker& controls_hit_checker() { return on_controls<RocketColisionChecker>("RocketColisionChecker"); }

}  // namespace game

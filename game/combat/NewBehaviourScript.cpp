/*
 * Turns each collision into an upward force on the object's own Rigidbody; the "TrafficCar" tag
 * decides only whether a debug line is logged, not whether the force is applied.
 */
#include "game/combat/NewBehaviourScript.h"

#include "engine/physics/physics.h"

namespace game {

void NewBehaviourScript::on_collision_enter(const engine::Collision& collision) {
    if (collision.other && collision.other->tag == "TrafficCar") engine::log::debug("Collision");
    auto* body = get_component<engine::Rigidbody>();
    if (!body) throw engine::MissingReferenceError("NewBehaviourScript needs a Rigidbody on its object");
    body->add_force({0, AppliedForce, 0});
}

RS_REFLECT(NewBehaviourScript) { r.field("AppliedForce", &NewBehaviourScript::AppliedForce); }

}  // namespace game

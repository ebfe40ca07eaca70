/*
 * Takes the Rigidbody at start and pushes it along y on each trigger entry.
 */
#include "game/combat/ForceCollision.h"

namespace game {

void ForceCollision::start() { rb = get_component<engine::Rigidbody>(); }

void ForceCollision::on_trigger_enter(const engine::Collision& collision) {
    if (collision.other && collision.other->tag == "TrafficCar") engine::log::debug("Collision");
    // The tag test above guards only the log line, not this push.
    rb->add_force({0, AppliedForce, 0});
}

RS_REFLECT(ForceCollision) {
    r.field("rb", &ForceCollision::rb);
    r.field("AppliedForce", &ForceCollision::AppliedForce);
}

}  // namespace game

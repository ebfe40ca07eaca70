/*
 * Looks up the Rigidbody at start and pushes it in each fixed_update, so the body must exist by
 * then.
 */
#include "game/combat/ExampleClass.h"

namespace game {

void ExampleClass::start() { rb = get_component<engine::Rigidbody>(); }

void ExampleClass::fixed_update() { rb->add_force(transform().forward() * thrust); }

RS_REFLECT(ExampleClass) {
    r.field("thrust", &ExampleClass::thrust);
    r.field("rb", &ExampleClass::rb);
}

}  // namespace game

/*
 * Small helpers that look up a form's physics components afresh on each call and keep no state of
 * their own.
 */
#include "game/player/form_physics.h"

#include "engine/physics/physics.h"

namespace game::form_physics {

void set_kinematic(engine::GameObject& form, bool on) {
    if (auto* body = form.get_component<engine::Rigidbody>()) body->set_is_kinematic(on);
}

void set_gravity(engine::GameObject& form, bool on) {
    if (auto* body = form.get_component<engine::Rigidbody>()) body->set_use_gravity(on);
}

void move(engine::GameObject& form, engine::Vec3 step) {
    // A disabled controller counts as none, and the step is then added straight to the position.
    if (auto* cc = form.get_component<engine::CharacterController>(); cc && cc->enabled()) {
        cc->move(step);
        return;
    }
    form.transform().set_position(form.transform().position() + step);
}

}  // namespace game::form_physics

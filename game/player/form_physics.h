// What the player's code does to a form's physics: the body's kinematic and gravity switches
// (only where the form has a body) and the character controller's move.
#pragma once

#include "engine/api.h"

namespace game::form_physics {

void set_kinematic(engine::GameObject& form, bool on);
void set_gravity(engine::GameObject& form, bool on);
// Moves the form by `step` through its character controller; a form without one is moved
// directly.
void move(engine::GameObject& form, engine::Vec3 step);

}  // namespace game::form_physics

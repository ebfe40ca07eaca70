// Reflection of the core's own component.
#include "engine/core/reflect.h"

namespace engine {
// Rotations read and write as Euler angles in degrees, as scene files and scenarios write them.
RS_REFLECT(Transform) {
    r.abstract();
    r.property("position", &Transform::position, &Transform::set_position);
    r.property("rotation", &Transform::euler_angles, &Transform::set_euler_angles);
    r.property("local_position", &Transform::local_position, &Transform::set_local_position);
    r.property("local_rotation", &Transform::local_euler_angles, &Transform::set_local_euler_angles);
    r.property("scale", &Transform::local_scale, &Transform::set_local_scale);
}
}  // namespace engine

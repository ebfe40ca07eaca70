// What a weapon launcher shares with the projectiles it spawns: the shooter, the target, the tags
// that can be locked, how projectiles are driven, and the barrel spin given at each shot.
#pragma once

#include <string>
#include <vector>

#include "engine/api.h"

namespace game {

class WeaponBase : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Owner;  // the shooter; a launcher takes its hierarchy's root at start
    engine::Ref<engine::GameObject> Target;  // a missile's target; the launcher keeps its own lock
    std::vector<std::string> TargetTag{"Enemy"};
    bool RigidbodyProjectile = false;  // projectiles with a body are pushed by a force, not driven
    engine::Vec3 TorqueSpeedAxis;  // degrees per second about each local axis, given at each shot
    engine::Ref<engine::GameObject> TorqueObject;  // the part that spins (a rotating barrel)
};

}  // namespace game

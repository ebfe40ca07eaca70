// Flies a straight projectile: driven at Speed along its forward axis, or, with
// RigidbodyProjectile, left to the launch force and only turned along its velocity.
#pragma once

#include <cstdint>

#include "game/combat/WeaponBase.h"

namespace game {

class MoverBullet : public WeaponBase {
public:
    int32_t Lifetime = 0;  // seconds until the projectile is destroyed; set per template
    float Speed = 80;      // units per second
    float SpeedMax = 80;
    float SpeedMult = 1;  // units per second per second

    void start() override;
    void fixed_update() override;
};

}  // namespace game

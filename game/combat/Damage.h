// A projectile's damage: on impact (or TimeActive after its start) it damages what it hit, and
// everything in its blast radius when explosive, shows its effect and switches the projectile off.
#pragma once

#include "game/combat/DamageBase.h"

namespace game {

class Damage : public DamageBase {
public:
    bool Explosive = false;
    float ExplosionRadius = 20;
    float ExplosionForce = 1000;
    bool HitedActive = true;  // true: acts on impact; false: acts TimeActive seconds after its start
    float TimeActive = 0;
    float timetemp = 0;  // game time of the start

    void start() override;
    void update() override;
    void on_collision_enter(const engine::Collision& collision) override;

    void Active();
    void ExplosionDamage();
    void NormalDamage(const engine::Collision& collision);
};

}  // namespace game

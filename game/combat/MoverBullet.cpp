/*
 * Schedules the projectile's end at start, then each physics step sets either velocity from facing
 * or facing from velocity, as RigidbodyProjectile decides.
 */
#include "game/combat/MoverBullet.h"

#include "engine/physics/physics.h"

namespace game {

void MoverBullet::start() { engine::destroy(&game_object(), static_cast<float>(Lifetime)); }

void MoverBullet::fixed_update() {
    auto* body = get_component<engine::Rigidbody>();
    if (!body) return;
    if (!RigidbodyProjectile) {
        body->set_velocity(transform().forward() * Speed);
    } else {
        const engine::Vec3 v = body->velocity();
        // A zero velocity has no direction, so a resting body keeps its rotation.
        if (v != engine::Vec3::zero()) transform().set_rotation(engine::Quat::look_rotation(v));
    }
    // Tested before adding, so Speed may pass SpeedMax by part of one increment.
    if (Speed < SpeedMax) Speed += SpeedMult * engine::time::delta();
}

RS_REFLECT(MoverBullet) {
    r.base<WeaponBase>();
    r.field("Lifetime", &MoverBullet::Lifetime);
    r.field("Speed", &MoverBullet::Speed);
    r.field("SpeedMax", &MoverBullet::SpeedMax);
    r.field("SpeedMult", &MoverBullet::SpeedMult);
}

}  // namespace game

/*
 * Splits a missile's flight between two callbacks. fixed_update sets the body's velocity from the
 * current facing, while update triggers the burst, turns the facing toward Target and, for a
 * Seeker, looks for a new one. Target and locked link the turning to the search: update drops a
 * target that leaves the forward cone, and seek then releases the lock.
 */
#include "game/combat/MoverMissile.h"

#include "engine/api.h"
#include "engine/physics/physics.h"
#include "game/combat/Damage.h"
#include "game/combat/game_time.h"

namespace game {

namespace {
constexpr float kBurstBeforeEnd = 0.5f;  // seconds before LifeTime ends
// 2^31, which no distance passing the DistanceLock test can reach, so the first candidate is
// always taken.
constexpr float kNoneNearer = 2147483648.f;
}  // namespace

void MoverMissile::start() {
    timeCount = static_cast<float>(game_now());
    engine::destroy(&game_object(), LifeTime);
}

void MoverMissile::fixed_update() {
    auto* body = get_component<engine::Rigidbody>();
    if (!body) throw engine::MissingReferenceError("MoverMissile needs a Rigidbody");
    const float step = engine::time::delta();
    // Rebuilt from the facing each step, so jitter does not add up; Speed 80 with a step of 0.02
    // gives 1.6 before noise.
    engine::Vec3 v = transform().forward() * Speed * step;
    v += {engine::random::range(-Noise.x, Noise.x), engine::random::range(-Noise.y, Noise.y),
          engine::random::range(-Noise.z, Noise.z)};
    body->set_velocity(v);
    if (Speed < SpeedMax) Speed += SpeedMult * step;
}

void MoverMissile::update() {
    // With LifeTime 5 the burst is due 4.5 seconds after start, while the object still exists to
    // carry it out.
    if (reached(static_cast<double>(timeCount) + LifeTime - kBurstBeforeEnd))
        if (auto* damage = get_component<Damage>()) damage->Active();
    if (engine::GameObject* t = Target.get()) {
        engine::Transform& self = transform();
        const engine::Vec3 to = t->transform().position() - self.position();
        const engine::Quat look = engine::Quat::look_rotation(to);
        self.set_rotation(engine::slerp(self.rotation(), look, engine::time::delta() * Damping));
        // Measured after this frame's turn. A minimum cosine of 0.5 keeps targets within 60
        // degrees of forward.
        if (engine::dot(to.normalized(), self.forward()) < TargetLockDirection) Target = nullptr;
    }
    if (Seeker) seek();
}

void MoverMissile::seek() {
    // Counts calls, not seconds: with DurationLock 40 the counter goes from 0 to 41 over 41 calls,
    // and the 42nd is the first that can search.
    if (timetorock <= DurationLock) {
        ++timetorock;
    } else if (!locked && !Target) {
        float nearest = kNoneNearer;
        const engine::Transform::Pose self = transform().world_pose();
        const engine::Vec3 forward = self.rotation * engine::Vec3::forward();
        // Cleared once, before the loop over tags, so that candidates of every tag compete for
        // nearest together.
        tagged_.clear();
        for (const std::string& tag : TargetTag) engine::find_objects_with_tag(tag, tagged_);
        for (engine::GameObject* object : tagged_) {
            const engine::Vec3 to = object->transform().position() - self.position;
            const float d = to.magnitude();
            if (d < static_cast<float>(DistanceLock) &&
                engine::dot(to.normalized(), forward) >= TargetLockDirection) {
                locked = true;
                if (d < nearest) {
                    Target = object;
                    nearest = d;
                }
            }
        }
    }
    // When update has just dropped the target, locked was still set above and the search was
    // skipped; clearing it here lets the next frame search.
    if (!Target) locked = false;
}

RS_REFLECT(MoverMissile) {
    r.base<WeaponBase>();
    r.field("Damping", &MoverMissile::Damping);
    r.field("Speed", &MoverMissile::Speed);
    r.field("SpeedMax", &MoverMissile::SpeedMax);
    r.field("SpeedMult", &MoverMissile::SpeedMult);
    r.field("Noise", &MoverMissile::Noise);
    r.field("TargetLockDirection", &MoverMissile::TargetLockDirection);
    r.field("DistanceLock", &MoverMissile::DistanceLock);
    r.field("DurationLock", &MoverMissile::DurationLock);
    r.field("Seeker", &MoverMissile::Seeker);
    r.field("LifeTime", &MoverMissile::LifeTime);
    r.field("locked", &MoverMissile::locked);
    r.field("timetorock", &MoverMissile::timetorock);
    r.field("timeCount", &MoverMissile::timeCount);
}

}  // namespace game

#include "game/combat/MyExplosion.h"

#include "engine/physics/physics.h"

RS_ENUM_NAMES(game::MyExplosion::forceDirections, "Forward", "Up", "Forward_Up");

namespace game {

namespace {
constexpr float kSpin = 100;  // relative torque along the collider object's forward axis
}

void MyExplosion::on_enable() { invoke("Exlode", ExplosionDelay); }

// k is 1 at the centre, 0 at the radius and negative for a pivot beyond it (the collider only
// reaches into the sphere): such a body is pulled toward the blast. A body is pushed once per
// collider in range.
void MyExplosion::Exlode() {
    const engine::Vec3 centre = transform().position() + CenterOffset;
    std::vector<engine::Ref<engine::Collider>> colliders;
    for (const auto& hit : engine::physics::overlap_sphere(centre, Radius, DetectLayer))
        colliders.emplace_back(hit.collider);
    for (const auto& ref : colliders) {
        engine::Collider* collider = ref.get();
        if (!collider) continue;
        const engine::Vec3 pivot = collider->transform().position();
        const float d = engine::distance(pivot, centre);
        engine::Rigidbody* body = collider->attached_rigidbody();
        if (!body) continue;
        transform().look_at({pivot.x, transform().position().y, pivot.z});
        const float k = (Radius - d) / Radius;
        const engine::Vec3 forward = transform().forward(), up = transform().up();
        engine::Vec3 push;
        switch (forceDirection) {
            case forceDirections::Forward:
                push = forward * (k * pushForce);
                break;
            case forceDirections::Up:
                push = up * (k * pushForce);
                break;
            case forceDirections::Forward_Up:
                body->set_is_kinematic(false);
                push = forward * (k * pushForce) + up * (k * pushForce * 0.5f);
                break;
            default:
                continue;
        }
        body->add_force(push);
        body->add_relative_torque(collider->transform().forward() * kSpin);
    }
    set_enabled(true);
}

RS_REFLECT(MyExplosion) {
    r.field("CenterOffset", &MyExplosion::CenterOffset);
    r.field("ExplosionDelay", &MyExplosion::ExplosionDelay);
    r.field("Radius", &MyExplosion::Radius);
    r.field("DetectLayer", &MyExplosion::DetectLayer);
    r.field("pushForce", &MyExplosion::pushForce);
    r.field("forceDirection", &MyExplosion::forceDirection);
    r.op("Exlode", &MyExplosion::Exlode);
    r.validate([](const MyExplosion& e, std::vector<std::string>& problems) {
        if (!(e.Radius > 0)) problems.push_back("Radius: must be greater than 0");
    });
}

}  // namespace game

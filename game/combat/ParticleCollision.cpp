#include "game/combat/ParticleCollision.h"

#include "engine/physics/physics.h"

namespace game {

namespace {
constexpr float kPush = 5;  // length of the force
}

// A party at this object's own position gets a zero force (no direction).
void ParticleCollision::on_particle_collision(engine::GameObject& other) {
    auto* body = other.get_component<engine::Rigidbody>();
    if (!body) return;
    const engine::Vec3 away = (other.transform().position() - transform().position()).normalized();
    body->add_force(away * kPush);
}

RS_REFLECT(ParticleCollision) {}

}  // namespace game

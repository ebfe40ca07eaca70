/*
 * Carries a round from launch to its end. Impact or the timer, chosen by HitedActive, leads to
 * Active, which shows the effect, runs the blast if Explosive, and switches the object off last.
 * Direct damage is dealt by NormalDamage before Active, so impact damage and blast damage are
 * separate steps.
 */
#include "game/combat/Damage.h"

#include "engine/physics/physics.h"
#include "game/combat/DamageReceiver.h"
#include "game/combat/game_time.h"

namespace game {

namespace {
constexpr float kEffectLifetime = 3;  // seconds
constexpr float kUpwardModifier = 3;
}  // namespace

void Damage::start() {
    // Keeps the round from striking its own shooter as it leaves.
    if (Owner)
        if (auto* owner_collider = Owner->get_component<engine::Collider>())
            if (auto* own = get_component<engine::Collider>()) engine::physics::ignore_collision(*own, *owner_collider);
    // Taken whether or not the owner has a collider: a timed round counts from its own start.
    timetemp = static_cast<float>(game_now());
}

void Damage::update() {
    if (!HitedActive && reached(static_cast<double>(timetemp) + TimeActive)) Active();
}

void Damage::on_collision_enter(const engine::Collision& collision) {
    if (!HitedActive || !collision.other) return;
    const std::string& tag = collision.other->tag;
    // Sharing the round's own tag is enough to be ignored, so rounds of one tag do not set each
    // other off.
    if (tag == "Particle" || tag == game_object().tag) return;
    NormalDamage(collision);
    // With Explosive set, the object struck can be damaged again by the blast: at Damage 20 it
    // loses 20 here and 20 there.
    Active();
}

void Damage::NormalDamage(const engine::Collision& collision) {
    auto* receiver = collision.other->get_component<DamageReceiver>();
    if (!receiver) return;
    engine::log::debug("hitiactive-" + collision.other->name);
    // The qualifier is needed: inside this class plain Damage names the class itself, not the
    // inherited field.
    receiver->ApplyDamage(DamageBase::Damage);
}

void Damage::Active() {
    engine::Transform& t = transform();
    if (Effect) {
        engine::GameObject& effect = engine::instantiate(*Effect, t.position(), t.rotation());
        engine::log::debug("Collision :" + game_object().name);
        engine::destroy(&effect, kEffectLifetime);
    }
    if (Explosive) ExplosionDamage();
    game_object().set_active(false);
}

// A car that dies in the blast deactivates itself; the colliders are held by reference so that
// the rest of the list is still visited safely.
void Damage::ExplosionDamage() {
    const engine::Vec3 at = transform().position();
    std::vector<engine::Ref<engine::Collider>> colliders;
    for (const auto& hit : engine::physics::overlap_sphere(at, ExplosionRadius)) colliders.emplace_back(hit.collider);
    for (const auto& ref : colliders) {
        engine::Collider* collider = ref.get();
        // Empty when damage dealt earlier in this loop has led to the collider's removal.
        if (!collider) continue;
        if (auto* receiver = collider->game_object().get_component<DamageReceiver>())
            receiver->ApplyDamage(DamageBase::Damage);
        // Independent of the receiver test, so bodies without hit points are thrown as well.
        if (auto* body = collider->attached_rigidbody())
            body->add_explosion_force(ExplosionForce, at, ExplosionRadius, kUpwardModifier);
    }
}

RS_REFLECT(Damage) {
    r.base<DamageBase>();
    r.field("Explosive", &Damage::Explosive);
    r.field("ExplosionRadius", &Damage::ExplosionRadius);
    r.field("ExplosionForce", &Damage::ExplosionForce);
    r.field("HitedActive", &Damage::HitedActive);
    r.field("TimeActive", &Damage::TimeActive);
    r.field("timetemp", &Damage::timetemp);
    r.op("Active", &Damage::Active);
    r.op("ExplosionDamage", &Damage::ExplosionDamage);
}

}  // namespace game

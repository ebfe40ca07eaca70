/*
 * Two entrances, a physical contact and a direct report, lead to one routine that raises the hit
 * counter held by RoboTransformControler, deactivates the car and puts an explosion and a wreck in
 * its place. The wreck is then taken apart into loose pieces, each thrown by a random impulse and
 * destroyed after a short flight. The contact path filters by tag and active state; the direct
 * path counts whatever object it is handed.
 */
#include "game/combat/RocketColisionChecker.h"

#include "engine/api.h"
#include "engine/physics/physics.h"
#include "game/player/RoboTransformControler.h"

namespace game {

namespace {
constexpr float kPieceLifetime = 2;  // seconds of game time a wreck piece flies

// The root, then every active descendant, parents before children.
void collect_pieces(engine::Transform& t, std::vector<engine::Transform*>& out) {
    out.push_back(&t);
    for (engine::Transform* child : t.children())
        if (child->game_object().active_in_hierarchy()) collect_pieces(*child, out);
}
}  // namespace

// Contacts already sent in the same step still arrive after the first one has deactivated the car;
// an inactive car has been counted.
void RocketColisionChecker::on_collision_enter(const engine::Collision& collision) {
    engine::GameObject* car = collision.other;
    if (!car || car->tag != "TrafficCar" || !car->active_in_hierarchy()) return;
    count_and_wreck(*car);
}

void RocketColisionChecker::show_damgaecar(engine::Ref<engine::GameObject> colinfo) { count_and_wreck(*colinfo); }

void RocketColisionChecker::count_and_wreck(engine::GameObject& car) {
    // The counter stops at INT32_MAX, because one more increment would overflow a signed integer.
    if (RoboTransformControler::carshitcount < INT32_MAX) RoboTransformControler::carshitcount += 1;
    car.set_active(false);

    const engine::Vec3 at = car.transform().position();
    engine::instantiate(*bulletCarExplosion, at, engine::Quat::identity());
    engine::GameObject& wreck = engine::instantiate(*dummyCar, at, car.transform().rotation());
    std::vector<engine::Transform*> pieces;
    // The list is completed before any piece is unparented, since set_parent changes the child
    // lists that collect_pieces walks.
    collect_pieces(wreck.transform(), pieces);
    for (engine::Transform* piece : pieces) {
        piece->set_parent(nullptr, true);
        engine::GameObject& go = piece->game_object();
        auto* body = go.get_component<engine::Rigidbody>();
        if (!body) body = go.add_component<engine::Rigidbody>();
        // x and z are drawn from both sides of zero but y from 0 to 10, so no impulse points
        // downward.
        const float x = engine::random::range(-10.f, 10.f);
        const float y = engine::random::range(0.f, 10.f);
        const float z = engine::random::range(-10.f, 10.f);
        body->add_force({x, y, z}, engine::ForceMode::Impulse);
        engine::destroy(&go, kPieceLifetime);
    }
}

RS_REFLECT(RocketColisionChecker) {
    r.field("bulletCarExplosion", &RocketColisionChecker::bulletCarExplosion);
    r.field("dummyCar", &RocketColisionChecker::dummyCar);
    r.field("bulletImpactFX", &RocketColisionChecker::bulletImpactFX);
    r.op("show_damgaecar", &RocketColisionChecker::show_damgaecar);
}

}  // namespace game

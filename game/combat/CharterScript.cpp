/*
 * Walks an object around the waypoints that start collects. Each update casts a ray ahead and
 * calls Move only if the blocker is not what it hit; Move steps toward the waypoint at counter and
 * advances counter on arrival. counter and isComplete together hold the place in the loop.
 */
#include "game/combat/CharterScript.h"

namespace game {

namespace {
constexpr float kLookAhead = 6;   // ray length, units
constexpr float kArrived = 0.1f;  // distance at which a waypoint counts as reached
constexpr const char* kBlocker = "pasted__polySurface1";
}  // namespace

void CharterScript::start() {
    Targets.clear();
    // The order of the children is the order of the walk. pathsGiven must be set and have a child,
    // since Targets.at throws on an empty list.
    for (engine::Transform* child : pathsGiven->transform().children()) Targets.emplace_back(&child->game_object());
    counter = 0;
}

void CharterScript::update() {
    const engine::Vec3 origin = transform().position() + frontoffSets;
    hit = engine::physics::raycast(origin, transform().forward(), kLookAhead);
    if (hit && hit->collider && hit->collider->game_object().name == kBlocker) return;
    Move();
}

// At the last waypoint the path is marked complete; the frame after, it heads for waypoint 0.
void CharterScript::Move() {
    if (isCollideWithPoliceCar) return;
    engine::Transform& t = transform();
    const engine::Vec3 waypoint = waypoint_.of(Targets.at(counter));
    const engine::Vec3 now = engine::move_towards(t.position(), waypoint, speed * engine::time::delta());
    t.set_position(now);
    // The look point is at the walker's own height, so a higher or lower waypoint does not tilt
    // it.
    t.look_at({waypoint.x, now.y, waypoint.z}, engine::Vec3::up(), turn_);
    if (engine::distance(waypoint, now) >= kArrived) return;
    if (!isComplete) {
        if (counter == static_cast<int32_t>(Targets.size()) - 1)
            isComplete = true;
        else
            counter += 1;
    } else {
        isComplete = false;
        counter = 0;
    }
}

RS_REFLECT(CharterScript) {
    r.field("speed", &CharterScript::speed);
    r.field("Targets", &CharterScript::Targets);
    r.field("pathsGiven", &CharterScript::pathsGiven);
    r.field("isComplete", &CharterScript::isComplete);
    r.field("counter", &CharterScript::counter);
    r.field("frontoffSets", &CharterScript::frontoffSets);
    r.field("isCollideWithPoliceCar", &CharterScript::isCollideWithPoliceCar);
    r.op("Move", &CharterScript::Move);
}

}  // namespace game

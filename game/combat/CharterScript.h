// A figure walking a looping path of waypoints (the children of pathsGiven), standing still while
// an object named "pasted__polySurface1" is within 6 units in front of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/api.h"
#include "engine/physics/physics.h"

namespace game {

class CharterScript : public engine::Behaviour {
public:
    float speed = 0;  // units per second
    std::optional<engine::physics::RaycastHit> hit;  // the last look-ahead ray's result
    std::vector<engine::Ref<engine::GameObject>> Targets;  // built at start from pathsGiven
    engine::Ref<engine::GameObject> pathsGiven;
    bool isComplete = false;  // the last waypoint has been reached
    int32_t counter = 0;      // index of the waypoint being walked to
    engine::Vec3 frontoffSets;  // ray origin from the object's position, world axes
    bool isCollideWithPoliceCar = false;  // stands still while true; nothing sets it

    void start() override;
    void update() override;

    void Move();

private:
    engine::KeptPosition waypoint_;  // of the waypoint being walked to
    engine::LookAtMemo turn_;  // the roads run straight from waypoint to waypoint
};

}  // namespace game

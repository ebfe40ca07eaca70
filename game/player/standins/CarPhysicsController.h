// Stand-in for the platform's car physics controller on the "car" form. While enabled and handed
// control it drives the car from the car's own on-screen controls: their pedal and steering
// buttons write `throttleInput` and `steerInput` through the operations below.
#pragma once

#include "engine/api.h"

namespace game {

class CarPhysicsController : public engine::Behaviour {
public:
    bool canControl = false;  // the transformations hand control over; nothing takes it back
    float maxSpeed = 15;      // units per second at full throttle
    float turnRate = 60;      // degrees per second at full lock, scaled by the throttle
    float throttleInput = 0;  // -1..1
    float steerInput = 0;     // -1..1

    void update() override;

    void SetThrottle(float value);
    void SetSteer(float value);
};

}  // namespace game

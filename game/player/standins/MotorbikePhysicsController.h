// Stand-in for the platform's motorbike physics controller: only its current speed is read (by
// Transformback_Tire, to turn a wheel model). The scene or a test sets it.
#pragma once

#include "engine/api.h"

namespace game {

class MotorbikePhysicsController : public engine::Behaviour {
public:
    float currentSpeed = 0;  // units per second
};

}  // namespace game

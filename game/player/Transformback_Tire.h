// Spins a wheel model about its local x axis in step with a motorbike controller's speed.
#pragma once

#include "engine/api.h"
#include "game/player/standins/MotorbikePhysicsController.h"

namespace game {

class Transformback_Tire : public engine::Behaviour {
public:
    engine::Ref<MotorbikePhysicsController> bikeScript;

    void update() override;
};

}  // namespace game

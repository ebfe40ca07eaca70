// Jumps up each time another collider enters its trigger, whatever it is.
#pragma once

#include "engine/api.h"
#include "engine/physics/physics.h"

namespace game {

class ForceCollision : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> rb;  // its own body, taken at start
    float AppliedForce = 500000;

    void start() override;
    void on_trigger_enter(const engine::Collision& collision) override;
};

}  // namespace game

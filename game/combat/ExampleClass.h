// A steady forward thrust on its own body, every physics step.
#pragma once

#include "engine/api.h"
#include "engine/physics/physics.h"

namespace game {

class ExampleClass : public engine::Behaviour {
public:
    float thrust = 0;  // force per physics step along the object's forward axis
    engine::Ref<engine::Rigidbody> rb;  // its own body, taken at start

    void start() override;
    void fixed_update() override;
};

}  // namespace game

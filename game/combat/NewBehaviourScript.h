// Jumps up on every collision, whatever touched it.
#pragma once

#include "engine/api.h"

namespace game {

class NewBehaviourScript : public engine::Behaviour {
public:
    float AppliedForce = 5000;  // upward force on its own body per contact

    void on_collision_enter(const engine::Collision& collision) override;
};

}  // namespace game

// A figure that throws a striking "Bullet" upward.
#pragma once

#include "engine/api.h"

namespace game {

class Women : public engine::Behaviour {
public:
    float forceApplied = 50;  // upward force on the bullet

    void on_collision_enter(const engine::Collision& collision) override;
};

}  // namespace game

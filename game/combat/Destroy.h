// A destructible target: the first "Bullet" entering its trigger kills it through its own damage
// component (counted as a destroyed car and wrecked) and switches it off.
#pragma once

#include "engine/api.h"

namespace game {

class Destroy : public engine::Behaviour {
public:
    void on_trigger_enter(const engine::Collision& collision) override;
};

}  // namespace game

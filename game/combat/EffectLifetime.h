// Removes an effect copy (explosion, impact, shell) a set time after it starts, for effect
// templates that no other behaviour removes.
#pragma once

#include "engine/api.h"

namespace game {

class EffectLifetime : public engine::Behaviour {
public:
    float seconds = 3;  // game time from start to removal

    void start() override;
};

}  // namespace game

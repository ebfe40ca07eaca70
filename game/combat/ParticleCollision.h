// Pushes the other party of a particle collision away from this object: on a particle system, the
// objects its particles hit; on a hit object, the system.
#pragma once

#include "engine/api.h"

namespace game {

class ParticleCollision : public engine::Behaviour {
public:
    void on_particle_collision(engine::GameObject& other) override;
};

}  // namespace game

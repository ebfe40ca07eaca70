// A delayed area blast, once per enabling: every body with a collider in the sphere is pushed by a
// force that falls off linearly with its pivot's distance from the centre, and given a spin.
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

class MyExplosion : public engine::Behaviour {
public:
    enum class forceDirections { Forward = 0, Up = 1, Forward_Up = 2 };

    engine::Vec3 CenterOffset;  // from the object's position, world axes
    float ExplosionDelay = 0;   // seconds of game time from enabling to the blast
    float Radius = 0;           // must be greater than 0
    int32_t DetectLayer = 0;    // layer mask; empty affects nothing
    float pushForce = 0;        // force at the centre
    forceDirections forceDirection = forceDirections::Forward;

    void on_enable() override;

    void Exlode();
};

}  // namespace game

// The rocket launcher on every form's "rocketnozzle": one rocket per call, no rate limit.
#pragma once

#include <memory>

#include "engine/api.h"
#include "engine/media/media.h"
#include "engine/physics/physics.h"

namespace game {

class Rocketbombing : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> bullet;  // the rocket template's body
    engine::Ref<engine::Transform> muzzlePoint;   // spawn pose and flight direction
    engine::Ref<engine::Transform> muzzlePoint1;  // set in the scenes; nothing reads it
    float speed = 10;  // launch speed, units per second
    std::shared_ptr<engine::AudioClip> rocketsound;
    engine::Ref<engine::AudioSource> player;  // plays rocketsound

    void onfirerocket();
};

}  // namespace game

// On the transformation model: switches its transformation animation (animator bool "start").
#pragma once

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class Tranformationplayer : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> anim;  // its own object's, taken when it wakes and at start

    void awake() override;
    void start() override;

    void play_transformation();
    void off_transformation();
};

}  // namespace game

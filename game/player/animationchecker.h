// Drives the animator float "runspeed" from a three-valued setting.
#pragma once

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class animationchecker : public engine::Behaviour {
public:
    int32_t speed = 0;  // 0 stands, 1 runs forward, 2 runs backward; other values change nothing
    engine::Ref<engine::Animator> anim;  // its own object's, taken at start

    void start() override;
    void update() override;
};

}  // namespace game

/*
 * Each frame maps the integer `speed` to the animator float "runspeed" through `keep_float`, which
 * writes only when the stored value differs, so `speed` may change between any two frames.
 */
#include "game/player/animationchecker.h"

#include "game/player/animator_params.h"

namespace game {

void animationchecker::start() { anim = get_component<engine::Animator>(); }

void animationchecker::update() {
    switch (speed) {
        case 0: keep_float(*anim, "runspeed", 0); break;
        case 1: keep_float(*anim, "runspeed", 1); break;
        case 2: keep_float(*anim, "runspeed", -1); break;
        default: break;
    }
}

RS_REFLECT(animationchecker) {
    r.field("speed", &animationchecker::speed);
    r.field("anim", &animationchecker::anim);
}

}  // namespace game

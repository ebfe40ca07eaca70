// The spin panel: the big top-left banner while it is shown, its GO button and the buttons that
// leave the reward scene.
#pragma once

#include <cstdint>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class Handling : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> panel;  // the spin panel's overlay
    engine::Ref<engine::Animator> anim;

    void start() override;

    void swtich(int32_t index);
    void swtichCancel(int32_t index);
    void on_go();
};

}  // namespace game

// A button's way to open or close one panel of the reward scene.
#pragma once

#include "engine/api.h"

namespace game {

class PanelToggle : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> target;

    void Show() { target->set_active(true); }
    void Hide() { target->set_active(false); }
};

}  // namespace game

// Adapts a 2D element to the screen's aspect ratio at start, or stretches a background sprite over
// the camera's orthographic view.
#pragma once

#include <cstdint>

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class MultiResGameObject : public engine::Behaviour {
public:
    bool MultiresPosition = false;  // adapt the local position's x
    bool MultiresScale = false;     // adapt the local scale's x
    engine::Ref<engine::Camera> camera;  // the main camera when unset
    int32_t DefaultScreenWidth = 0;  // design size in pixels; the width must be above 0
    int32_t DefaultScreenHeight = 0;
    bool isBackground = false;

    void start() override;

    void ResizeSpriteToScreen();
};

}  // namespace game

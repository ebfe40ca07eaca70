// Placements that mark with their own scene object the screen area the SDK draws an icon or a
// native ad into. Other placements run the icon placement's enable and disable steps directly,
// which leaves the icon's own enabled flag as it is.
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

class ZelvaneIconAd : public engine::Behaviour {
  public:
    void on_enable() override;
    void on_disable() override;
};

class ZelvaneNativeAd : public engine::Behaviour {
  public:
    void on_enable() override;
    void on_disable() override;
};

class MoreAppsAdIcon : public engine::Behaviour {
  public:
    int32_t sceneIndex = 0;  // passed to the facade as it is, whatever scene is active

    void on_enable() override;
    void on_disable() override;
};

// The disable (hide) or enable (show) step of the first active ZelvaneIconAd in the loaded
// scenes; nothing when there is none.
void hide_icon_placement();
void show_icon_placement();

}  // namespace game

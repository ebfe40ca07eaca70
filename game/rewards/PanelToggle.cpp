/*
 * Registers the target and its two operations by name.
 */
#include "game/rewards/PanelToggle.h"

namespace game {

RS_REFLECT(PanelToggle) {
    r.field("target", &PanelToggle::target);
    r.op("Show", &PanelToggle::Show);
    r.op("Hide", &PanelToggle::Hide);
}

}  // namespace game

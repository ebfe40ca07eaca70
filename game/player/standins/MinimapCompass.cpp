/*
 * Registers the compass's target transform and its setter for reflection.
 */
#include "game/player/standins/MinimapCompass.h"

namespace game {

RS_REFLECT(MinimapCompass) {
    r.field("target", &MinimapCompass::target);
    r.op("setmapplayer_obj", &MinimapCompass::setmapplayer_obj);
}

}  // namespace game

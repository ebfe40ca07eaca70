/*
 * Registers the minimap's target and its setter for reflection.
 */
#include "game/player/standins/Minimap.h"

namespace game {

RS_REFLECT(Minimap) {
    r.field("target", &Minimap::target);
    r.op("setmapplayer_obj", &Minimap::setmapplayer_obj);
}

}  // namespace game

/*
 * Registers the plane's two flight flags as static fields under their own names.
 */
#include "game/player/PlaneControler.h"

namespace game {

RS_REFLECT(PlaneControler) {
    r.static_field("plane_trans_check", [] { return &PlaneControler::plane_trans_check; });
    r.static_field("plane_trans_up_check", [] { return &PlaneControler::plane_trans_up_check; });
}

}  // namespace game

/*
 * Registers the helicopter's two flight flags as static fields under their own names.
 */
#include "game/player/Helicoptercontroler.h"

namespace game {

RS_REFLECT(Helicoptercontroler) {
    r.static_field("heli_trans_check", [] { return &Helicoptercontroler::heli_trans_check; });
    r.static_field("heli_trans_up_check", [] { return &Helicoptercontroler::heli_trans_up_check; });
}

}  // namespace game

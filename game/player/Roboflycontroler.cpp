/*
 * Registers this class's own flight flags; the names match Carflycontroler's, but the storage is
 * separate.
 */
#include "game/player/Roboflycontroler.h"

namespace game {

RS_REFLECT(Roboflycontroler) {
    r.static_field("car_trans_check", [] { return &Roboflycontroler::car_trans_check; });
    r.static_field("car_trans_up_check", [] { return &Roboflycontroler::car_trans_up_check; });
}

}  // namespace game

/*
 * Registers the car's two flight flags as static fields under their own names.
 */
#include "game/player/Carflycontroler.h"

namespace game {

RS_REFLECT(Carflycontroler) {
    r.static_field("car_trans_check", [] { return &Carflycontroler::car_trans_check; });
    r.static_field("car_trans_up_check", [] { return &Carflycontroler::car_trans_up_check; });
}

}  // namespace game

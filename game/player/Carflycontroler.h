// Flight controller of the "car" form.
#pragma once

#include "game/player/FlightController.h"

namespace game {

class Carflycontroler : public FlightController {
public:
    static inline thread_local bool car_trans_check = false;  // forward flag
    static inline thread_local bool car_trans_up_check = false;  // climb flag

    Carflycontroler() : FlightController(car_trans_check, car_trans_up_check, 0.6f, 0.2f) {}
};

}  // namespace game

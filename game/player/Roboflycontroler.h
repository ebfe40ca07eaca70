// Flight controller of the "robo" form. Its forward step is a thousandth of a unit: the robot
// flies forward mainly through the controller's flight steering step.
#pragma once

#include "game/player/FlightController.h"

namespace game {

class Roboflycontroler : public FlightController {
public:
    static inline thread_local bool car_trans_check = false;  // forward flag
    static inline thread_local bool car_trans_up_check = false;  // climb flag

    Roboflycontroler() : FlightController(car_trans_check, car_trans_up_check, 0.001f, 0.2f) {}
};

}  // namespace game

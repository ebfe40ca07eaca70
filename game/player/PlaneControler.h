// Flight controller of the "plane" form.
#pragma once

#include "game/player/FlightController.h"

namespace game {

class PlaneControler : public FlightController {
public:
    static inline thread_local bool plane_trans_check = false;  // forward flag
    static inline thread_local bool plane_trans_up_check = false;  // climb flag

    PlaneControler() : FlightController(plane_trans_check, plane_trans_up_check, 1.0f, 0.2f) {}
};

}  // namespace game

// Flight controller of the "helicopter" form.
#pragma once

#include "game/player/FlightController.h"

namespace game {

class Helicoptercontroler : public FlightController {
public:
    static inline thread_local bool heli_trans_check = false;  // forward flag
    static inline thread_local bool heli_trans_up_check = false;  // climb flag

    Helicoptercontroler() : FlightController(heli_trans_check, heli_trans_up_check, 0.7f, 0.2f) {}
};

}  // namespace game

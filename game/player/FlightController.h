// The flight step the five forms' flight controllers share. Each controller class owns its two
// class-level flags (forward and climb), which only fly mode writes; the controller moves its own
// object while they are set.
#pragma once

#include "engine/api.h"

namespace game {

class FlightController : public engine::Behaviour {
public:
    void start() override;   // clears both flags of the class
    void update() override;  // the flight step

protected:
    // Steps are distances per frame, not scaled by the frame time: the flying speed grows with
    // the frame rate.
    FlightController(bool& forward_flag, bool& climb_flag, float forward_step, float climb_step)
        : forward_(forward_flag), climb_(climb_flag), forward_step_(forward_step), climb_step_(climb_step) {}

private:
    bool& forward_;
    bool& climb_;
    float forward_step_;
    float climb_step_;
};

}  // namespace game

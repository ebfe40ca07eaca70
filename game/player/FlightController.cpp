#include "game/player/FlightController.h"

namespace game {

void FlightController::start() {
    forward_ = false;
    climb_ = false;
}

// Both moves are in the object's own axes and go straight to the transform, past any physics
// body or character controller; the climb follows the form's tilted up axis.
void FlightController::update() {
    if (forward_) transform().translate({0, 0, forward_step_}, engine::Space::Self);
    if (climb_) transform().translate({0, climb_step_, 0}, engine::Space::Self);
}

}  // namespace game

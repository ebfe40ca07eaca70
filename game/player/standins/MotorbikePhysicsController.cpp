/*
 * Makes the motorbike's current speed available through reflection.
 */
#include "game/player/standins/MotorbikePhysicsController.h"

namespace game {

RS_REFLECT(MotorbikePhysicsController) { r.field("currentSpeed", &MotorbikePhysicsController::currentSpeed); }

}  // namespace game

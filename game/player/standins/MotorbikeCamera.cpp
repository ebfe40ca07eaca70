/*
 * Registers the class for reflection; it has no members to list.
 */
#include "game/player/standins/MotorbikeCamera.h"

namespace game {

RS_REFLECT(MotorbikeCamera) {}

}  // namespace game

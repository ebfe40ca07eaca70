// Stand-in for the platform's motorbike camera on the main camera. The game only ever disables
// it (when a transformation starts), so it holds no behaviour of its own.
#pragma once

#include "engine/api.h"

namespace game {

class MotorbikeCamera : public engine::Behaviour {};

}  // namespace game

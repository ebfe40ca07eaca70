// The follow camera lives in game/camera, below the player and the missions that both use it.
#pragma once

#include "game/camera/SmoothFollow.h"

// Game-time comparisons for times kept in float fields. A float holding a game time of a few
// minutes is off by some microseconds; a tolerance far below one frame makes a wait of exactly N
// frames end on frame N, as the engine's own waits do.
#pragma once

#include "engine/api.h"

namespace game {

inline constexpr double kTimeTolerance = 1e-4;

inline double game_now() { return engine::time::game_time(); }
// The game time has reached `due`.
inline bool reached(double due) { return game_now() + kTimeTolerance >= due; }
// The game time is past `limit` by more than rounding.
inline bool past(double limit) { return game_now() > limit + kTimeTolerance; }

}  // namespace game

/*
 * Schedules the object's own destruction once, at start, after the configured delay.
 */
#include "game/combat/EffectLifetime.h"

namespace game {

void EffectLifetime::start() { engine::destroy(&game_object(), seconds); }

RS_REFLECT(EffectLifetime) { r.field("seconds", &EffectLifetime::seconds); }

}  // namespace game

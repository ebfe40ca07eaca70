/*
 * Reflects the level index through a getter, as each thread has its own copy.
 */
#include "game/missions/GlobalScripts.h"

#include "engine/api.h"

namespace game {

RS_REFLECT(GlobalScripts) {
    r.abstract();
    r.static_field("CurrLevelIndex", [] { return &GlobalScripts::CurrLevelIndex; });
}

}  // namespace game

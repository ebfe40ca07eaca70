#include "game/missions/GlobalScripts.h"

#include "engine/core/reflect.h"

namespace game {

RS_REFLECT(GlobalScripts) {
    r.abstract();
    r.static_field("CurrLevelIndex", &GlobalScripts::CurrLevelIndex);
}

}  // namespace game

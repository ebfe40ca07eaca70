/*
 * Logs gameid, then stores it under packaged::kGameIdKey, replacing on each awake whatever was
 * stored before.
 */
#include "services/ads/GameId.h"

#include "engine/platform/platform.h"
#include "services/ads/packaged_files.h"

namespace game {

void GameId::awake() {
    engine::log::debug(gameid);
    engine::platform::prefs().set_string(packaged::kGameIdKey, gameid);
}

RS_REFLECT(GameId) { r.field("gameid", &GameId::gameid); }

}  // namespace game

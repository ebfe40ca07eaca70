/*
 * Re-aims at the position player has at each update.
 */
#include "game/player/Lookat.h"

namespace game {

void Lookat::update() { transform().look_at(player->transform().position()); }

RS_REFLECT(Lookat) { r.field("player", &Lookat::player); }

}  // namespace game

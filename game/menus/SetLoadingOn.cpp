/*
 * Activates the panel on enable; nothing here hides it again.
 */
#include "game/menus/SetLoadingOn.h"

namespace game {

void SetLoadingOn::on_enable() { loadingPanal->set_active(true); }

RS_REFLECT(SetLoadingOn) { r.field("loadingPanal", &SetLoadingOn::loadingPanal); }

}  // namespace game

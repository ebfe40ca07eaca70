/*
 * Shows the banner at the start, hides the panel on GO and loads another scene by index, with GO
 * and cancel reported to analytics.
 */
#include "game/rewards/Handling.h"

#include "game/rewards/facade.h"
#include "services/ads/CustomAnalytics.h"

namespace game {

void Handling::start() { rewards::show_big_banner_top_left(); }

void Handling::swtich(int32_t index) {
    engine::scene::load(index);
    anim->set_enabled(true);
}

// Goes through swtich, so cancelling loads the scene and enables the animator like the plain
// button.
void Handling::swtichCancel(int32_t index) {
    swtich(index);
    CustomAnalytics::logLevelStarted("Spin", "Cancel");
}

void Handling::on_go() {
    panel->set_active(false);
    CustomAnalytics::logLevelStarted("Spin", "GO");
}

RS_REFLECT(Handling) {
    r.field("panel", &Handling::panel);
    r.field("anim", &Handling::anim);
    r.op("swtich", &Handling::swtich);
    r.op("swtichCancel", &Handling::swtichCancel);
    r.op("on_go", &Handling::on_go);
}

}  // namespace game

/*
 * Raises a static flag while the panel is enabled, which RewardedVideo::CompletionStep reads
 * before it makes the free-turn button pressable, and offers a button operation that loads a scene
 * by index.
 */
#include "game/rewards/GetFreeTurn.h"

#include "game/rewards/arithmetic.h"

namespace game {

void GetFreeTurn::on_enable() {
    IsGetFreeTurn = true;
    engine::log::debug("IsGetFreeTurn Enabled  " + rewards::text_of(IsGetFreeTurn));
}

void GetFreeTurn::on_disable() {
    IsGetFreeTurn = false;
    engine::log::debug("IsGetFreeTurn   " + rewards::text_of(IsGetFreeTurn));
}

void GetFreeTurn::LoadScene(int32_t index) { engine::scene::load(index); }

RS_REFLECT(GetFreeTurn) {
    r.static_field("IsGetFreeTurn", [] { return &GetFreeTurn::IsGetFreeTurn; });
    r.op("LoadScene", &GetFreeTurn::LoadScene);
}

}  // namespace game

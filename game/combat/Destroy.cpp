/*
 * Passes a bullet's entry on to the DamageReceiver beside it, then deactivates the object.
 */
#include "game/combat/Destroy.h"

#include "game/combat/DamageReceiver.h"

namespace game {

namespace {
// Matches the hit points given on enabling: 100 - 100 is 0, which already counts as death.
constexpr int32_t kKill = 100;
}

void Destroy::on_trigger_enter(const engine::Collision& collision) {
    if (!collision.other || collision.other->tag != "Bullet") return;
    auto* receiver = get_component<DamageReceiver>();
    if (!receiver) throw engine::MissingReferenceError("Destroy needs a DamageReceiver on its object");
    receiver->ApplyDamage(kKill);
    game_object().set_active(false);
}

RS_REFLECT(Destroy) {}

}  // namespace game

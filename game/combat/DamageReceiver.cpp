#include "game/combat/DamageReceiver.h"

#include <algorithm>
#include <cstdint>

#include "engine/api.h"
#include "engine/media/media.h"
#include "game/combat/RocketColisionChecker.h"
#include "game/combat/controls.h"

namespace game {

void DamageReceiver::on_enable() {
    hitPoints = 100;
    armed = true;
}

// At exactly 0 after a death a further hit still sounds and goes below 0; below 0 nothing happens.
void DamageReceiver::ApplyDamage(int32_t amount) {
    if (hitPoints < 0) return;
    if (!hitSounds.empty()) {
        const auto& clip = hitSounds.at(engine::random::range(0, static_cast<int32_t>(hitSounds.size())));
        engine::AudioSource::play_clip_at_point(clip, transform().position());
    }
    // Saturated: a negative amount heals, and the extremes must not wrap a car into death.
    hitPoints = static_cast<int32_t>(std::clamp<int64_t>(int64_t{hitPoints} - amount, INT32_MIN, INT32_MAX));
    if (hitPoints <= 0 && armed) {
        armed = false;
        controls_hit_checker().show_damgaecar(&game_object());
        game_object().set_active(false);
    }
}

RS_REFLECT(DamageReceiver) {
    r.field("hitPoints", &DamageReceiver::hitPoints);
    r.field("armed", &DamageReceiver::armed);
    r.field("hitSounds", &DamageReceiver::hitSounds);
    r.op("ApplyDamage", &DamageReceiver::ApplyDamage);
}

}  // namespace game

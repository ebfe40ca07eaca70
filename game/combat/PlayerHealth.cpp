/*
 * Refills the health at start, then each frame copies it to the bar and, on the first frame that
 * finds it at zero or below, plays the death sound and spawns the effect.
 */
#include "game/combat/PlayerHealth.h"

namespace game {

void PlayerHealth::start() {
    currentHealth = maxHealth;
    explode = true;
    playerDead = false;
    if (auto* own = get_component<engine::AudioSource>()) audioSource = own;
}

void PlayerHealth::update() {
    // Always out of 100, whatever maxHealth is; an image fill holds 0..1.
    if (healthProgress) healthProgress->fill_amount = engine::clamp01(currentHealth / 100);
    // explode works as a latch: health can stay at or below zero for many frames, and without the
    // flag each of them would spawn another effect.
    if (currentHealth <= 0 && explode) {
        if (deathSound) audioSource->play_one_shot(deathSound);
        engine::instantiate(*particles, transform().position(), transform().rotation());
        explode = false;
        playerDead = true;
    }
}

RS_REFLECT(PlayerHealth) {
    r.field("maxHealth", &PlayerHealth::maxHealth);
    r.field("currentHealth", &PlayerHealth::currentHealth);
    r.field("healthProgress", &PlayerHealth::healthProgress);
    r.field("audioSource", &PlayerHealth::audioSource);
    r.field("deathSound", &PlayerHealth::deathSound);
    r.field("particles", &PlayerHealth::particles);
    r.field("explode", &PlayerHealth::explode);
    r.field("playerDead", &PlayerHealth::playerDead);
}

}  // namespace game

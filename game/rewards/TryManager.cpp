/*
 * Meters tries with the `once` latch: OnSpin closes it and schedules BoolTrue, which reopens it
 * and takes one try off.
 */
#include "game/rewards/TryManager.h"

#include "game/rewards/arithmetic.h"
#include "services/ads/CustomAnalytics.h"

namespace game {

void TryManager::start() {
    once = true;
    Tries = IntialTries;
}

void TryManager::OnSpin() {
    if (!once) return;
    once = false;
    invoke("BoolTrue", 1);
}

void TryManager::BoolTrue() {
    once = true;
    // The count can pass zero: 0 becomes -1, and the clamp holds only at the 32-bit minimum.
    Tries = rewards::clamped_add(Tries, -1);
}

void TryManager::ResetTries() {
    Tries = IntialTries;
    CustomAnalytics::logLevelStarted("Spin", "GetFreeTurn");
}

RS_REFLECT(TryManager) {
    r.field("Tries", &TryManager::Tries);
    r.field("IntialTries", &TryManager::IntialTries);
    r.field("once", &TryManager::once);
    r.op("OnSpin", &TryManager::OnSpin);
    r.op("BoolTrue", &TryManager::BoolTrue);
    r.op("ResetTries", &TryManager::ResetTries);
}

}  // namespace game

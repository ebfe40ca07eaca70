/*
 * Turns a wheel to a chosen sector by fixing the final angle before the motion starts. begin reads
 * the wheel's angle and asks stop_angle for the end, step eases between the two, and finish sets
 * the exact end and clears spinning_. step never ends the turn itself: it holds the wheel at its
 * stop until the caller calls finish.
 */
#include "game/rewards/wheel_spin.h"

#include <cmath>

#include "engine/physics/physics.h"
#include "game/rewards/arithmetic.h"

namespace game::rewards {

float stop_angle(float from, int32_t sector, int32_t count, int32_t turns) {
    const float step = 360.f / static_cast<float>(count);
    // Sector k is under the pointer when the wheel stands at −k × step (mod 360).
    const float base = std::fmod(from, 360.f);
    // With from = 300, sector 2 of 8 and 3 turns: target -90 rises to 270, the highest match not
    // above 300, and the result is 270 - 1080 = -810.
    float target = -step * static_cast<float>(sector);
    // The nearest such angle at or below where the wheel stands, then the full turns.
    while (target > base) target -= 360;
    while (target + 360 <= base) target += 360;
    return target - 360.f * static_cast<float>(turns) + (from - base);
}

void WheelSpin::begin(engine::GameObject& wheel, int32_t sector, int32_t count, int32_t turns, float seconds) {
    from_ = std::fmod(wheel.transform().local_euler_angles().z, 360.f);
    to_ = stop_angle(from_, sector, count, turns);
    sector_ = sector;
    elapsed_ = 0;
    // step divides by seconds_, so a zero or negative duration becomes a millisecond.
    seconds_ = seconds > 0 ? seconds : 0.001f;
    spinning_ = true;
}

void WheelSpin::step(engine::GameObject& wheel, float dt) {
    if (!spinning_) return;
    elapsed_ = std::fmin(elapsed_ + dt, seconds_);
    const float f = smootherstep(elapsed_ / seconds_);
    wheel.transform().set_local_euler_angles({0, 0, from_ + (to_ - from_) * f});
}

void WheelSpin::finish(engine::GameObject& wheel) {
    if (!spinning_) return;
    wheel.transform().set_local_euler_angles({0, 0, to_});
    spinning_ = false;
}

void set_sector_colliders(const std::vector<engine::Ref<engine::GameObject>>& sectors, bool on) {
    for (const auto& sector : sectors)
        for (engine::Collider2D* c : sector->get_components<engine::Collider2D>()) c->set_enabled(on);
}

}  // namespace game::rewards

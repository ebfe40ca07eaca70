/*
 * Computes spin costs, prizes, easing and list steps from the arguments alone, forming balance
 * sums in 64 bits before clamp32 narrows them.
 */
#include "game/rewards/arithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::rewards {

namespace {
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp(v, kMin, kMax)); }
}  // namespace

int32_t clamped_add(int32_t a, int64_t b) {
    // b is at most a few 32-bit products in size, so the 64-bit sum cannot wrap.
    b = std::clamp(b, 2 * kMin, 2 * kMax);
    return clamp32(static_cast<int64_t>(a) + b);
}

// One factor is widened before multiplying, so 100000 × 100000 is formed as 10000000000 and then
// held at 2147483647.
int32_t clamped_mul(int32_t a, int32_t b) { return clamp32(static_cast<int64_t>(a) * b); }

int32_t spin_cost(int32_t panel, int32_t turn_cost) { return panel == 4 ? 50 : turn_cost; }

bool can_pay_spin(int32_t coins, int32_t cost) { return coins >= 100 && coins >= cost; }

int32_t coin_wheel_prize(float start_angle) {
    // NaN and infinity have no integer value to cast, so they leave before the switch.
    if (!std::isfinite(start_angle)) return 300;
    // The cast drops the fraction towards zero: -30.9 reads as -30 and pays 100, while -29.9 reads
    // as -29 and pays the default 300.
    switch (static_cast<int64_t>(start_angle)) {
        case 0: return 1000;
        case -30: return 100;
        case -60: return 300;
        case -90: return 700;
        case -120: return 100;
        case -150: return 200;
        case -180: return 900;
        case -210: return 100;
        case -240: return 300;
        case -270: return 500;
        case -300: return 100;
        case -330: return 200;
        default: return 300;
    }
}

float coin_wheel_sector(int32_t index) { return 30.f * static_cast<float>(index + 1); }

// From 100 to 200 at 0.25 s: 100 + 100 × 2 × 0.25 = 150.
int32_t count_up_value(int32_t previous, int32_t current, float elapsed) {
    if (elapsed >= 0.5f) return current;
    // In double: a float would round balances above 2^24 on the way.
    const double v = previous + (static_cast<double>(current) - previous) * 2.0 * elapsed;
    return clamp32(static_cast<int64_t>(std::trunc(v)));
}

float smootherstep(float s) {
    s = std::clamp(s, 0.f, 1.f);
    return s * s * s * (s * (6 * s - 15) + 10);
}

int32_t previous_index(int32_t index, int32_t n) {
    // The second + n lifts a negative remainder: index -7 with n = 5 gives -3, then 2. n must be
    // positive.
    return static_cast<int32_t>(((static_cast<int64_t>(index) + n - 1) % n + n) % n);
}
int32_t next_index(int32_t index, int32_t n) {
    return static_cast<int32_t>(((static_cast<int64_t>(index) + 1) % n + n) % n);
}

}  // namespace game::rewards

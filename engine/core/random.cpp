/*
 * Answers draws from a per-thread generator unless preset values are queued. Both range functions
 * try the queue first. The other draws go through them, so one composite call can use up several
 * queued values: rotation takes three.
 */
#include "engine/core/random.h"

#include <cmath>
#include <deque>
#include <random>

namespace engine::random {
namespace {
std::mt19937_64& gen() {
    thread_local std::mt19937_64 g(1);
    return g;
}
std::deque<double>& queued() {
    thread_local std::deque<double> q;
    return q;
}
bool take(double& v) {
    if (queued().empty()) return false;
    v = queued().front();
    queued().pop_front();
    return true;
}
// 24 random bits give every float of [0, 1] a fair share, 1 included.
float unit_inclusive() { return static_cast<float>(gen()() >> 40) / static_cast<float>((1u << 24) - 1); }
}  // namespace

void seed(uint64_t s) {
    gen().seed(s);
    queued().clear();
}

int32_t range(int32_t min, int32_t max) {
    double q;
    if (take(q)) return static_cast<int32_t>(q);
    if (max <= min) return min;
    // Widened before subtracting, since the span may not fit 32 bits: -2000000000 to 2000000000
    // gives 4000000000.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int32_t>(min + static_cast<int64_t>(gen()() % span));
}

float range(float min, float max) {
    double q;
    if (take(q)) return static_cast<float>(q);
    return min + (max - min) * unit_inclusive();
}

float value() { return range(0.f, 1.f); }

Vec3 on_unit_sphere() {
    float z = range(-1.f, 1.f);
    float a = range(0.f, 2.f * kPi);
    // A queued z may lie outside [-1, 1]: 2 gives 1 - 4 = -3, and the clamp keeps the root from
    // being NaN.
    float r = std::sqrt(std::max(0.f, 1.f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

// Volume grows with the cube of the radius, so the cube root spreads points evenly: 0.125 becomes
// radius 0.5.
Vec3 inside_unit_sphere() { return on_unit_sphere() * std::cbrt(value()); }

Quat rotation() {
    // Shoemake's method: uniform over SO(3).
    float u1 = value(), u2 = range(0.f, 2.f * kPi), u3 = range(0.f, 2.f * kPi);
    float a = std::sqrt(1.f - u1), b = std::sqrt(u1);
    return Quat{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.normalized();
}

void queue(std::vector<double> values) {
    for (double v : values) queued().push_back(v);
}
void clear_queue() { queued().clear(); }

}  // namespace engine::random

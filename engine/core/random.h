// The run's one random generator. Seeded per run; a scenario can queue the next answers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine::random {

void seed(uint64_t s);
// [min, max); answers min when max <= min.
int32_t range(int32_t min, int32_t max);
// [min, max], both ends included.
float range(float min, float max);
float value();  // [0, 1]
Vec3 inside_unit_sphere();
Vec3 on_unit_sphere();
Quat rotation();  // uniform over all rotations

// The next draws answer these values, in order, whatever range they ask for (scenario
// `random next`). A queued value is answered as it is: the caller's range is not applied.
void queue(std::vector<double> values);
void clear_queue();

}  // namespace engine::random

// The reward scene's sums, kept apart from the behaviours so that they can be checked exactly.
#pragma once

#include <cstdint>
#include <string>

namespace game::rewards {

// a + b, held at the 32-bit limits instead of wrapping: balances are 32-bit and a stored balance
// can be anything a scene handler added to it.
int32_t clamped_add(int32_t a, int64_t b);
// a × b, held at the 32-bit limits.
int32_t clamped_mul(int32_t a, int32_t b);

// What a spin costs on the open panel: panel 4 costs 50, every other one the display's TurnCost.
int32_t spin_cost(int32_t panel, int32_t turn_cost);
// Below 100 coins nothing spins; above that the balance must also cover the spin.
bool can_pay_spin(int32_t coins, int32_t cost);

// The coin wheel's prize for the angle a spin ended at (degrees, −330 … 0 after a spin), read
// by its integer part; an angle between the twelve sectors pays 300.
int32_t coin_wheel_prize(float start_angle);
// The coin wheel's twelve sector angles: 30, 60, …, 360.
float coin_wheel_sector(int32_t index);

// The counter value a count-up shows after `elapsed` seconds (it arrives after 0.5 s).
int32_t count_up_value(int32_t previous, int32_t current, float elapsed);

// The smootherstep ease of a spin: s³ × (s × (6s − 15) + 10) for s in 0..1.
float smootherstep(float s);

// "{prev}({name}), {index}({name}), {next}({name})" over a list of n reward names.
int32_t previous_index(int32_t index, int32_t n);
int32_t next_index(int32_t index, int32_t n);

// Integers as the game prints them.
inline std::string text_of(int32_t v) { return std::to_string(v); }
inline std::string text_of(bool v) { return v ? "True" : "False"; }

}  // namespace game::rewards

// The turning of a mini-game wheel: an eased turn of several full turns that stops with one
// sector under the pointer, while the sector colliders are off. The pointer sits straight above
// the wheel's centre; sector i of n is centred at i × 360 / n degrees counter-clockwise from there
// (the scene places the sectors so).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/api.h"

namespace game::rewards {

// The wheel's Euler z (degrees) that puts `sector` of `count` under the pointer after `turns`
// full clockwise turns, from a wheel at `from` degrees.
float stop_angle(float from, int32_t sector, int32_t count, int32_t turns);

class WheelSpin {
public:
    bool spinning() const { return spinning_; }
    int32_t sector() const { return sector_; }

    // Starts a turn of `seconds` ending on `sector` of `count`.
    void begin(engine::GameObject& wheel, int32_t sector, int32_t count, int32_t turns, float seconds);
    // One frame of the turn.
    void step(engine::GameObject& wheel, float dt);
    // Puts the wheel at its stop at once (the colliders come back then, whatever the frame rate).
    void finish(engine::GameObject& wheel);

private:
    bool spinning_ = false;
    int32_t sector_ = -1;
    float from_ = 0, to_ = 0, elapsed_ = 0, seconds_ = 1;
};

// Turns the 2D colliders of every sector object on or off.
void set_sector_colliders(const std::vector<engine::Ref<engine::GameObject>>& sectors, bool on);

}  // namespace game::rewards

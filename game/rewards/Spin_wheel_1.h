// A wheel's pointer that pays by the tag of the sector it comes to touch, in up to three tables.
#pragma once

#include "engine/api.h"

namespace game {

class Spin_wheel_1 : public engine::Behaviour {
public:
    bool random_spinwheel = false;     // coins or nothing
    bool diamonds_Spin_wheel = false;  // diamonds, gems and coins
    bool WheelStar = false;            // the star table

    void on_collision_enter_2d(const engine::Collision2D& c) override;
};

class PrioritiesWheel : public engine::Behaviour {
public:
    bool string1 = false;  // true: the match game's first pointer, which schedules the comparison

    void on_collision_enter_2d(const engine::Collision2D& c) override;
};

}  // namespace game

// The five forms, in the order of RoboTransformControler.players. Forms are told apart by exact,
// case-sensitive comparison of their scene-object names.
#pragma once

#include <array>
#include <string_view>

namespace game::forms {

inline constexpr std::array<std::string_view, 5> kNames = {"robo", "car", "robotleopard", "helicopter", "plane"};
inline constexpr int kRobo = 0, kCar = 1, kLeopard = 2, kHelicopter = 3, kPlane = 4;

// Index in `players`, or -1 for a name that is no form.
inline int index_of(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace game::forms

// Animator parameters that behaviours write every frame or on every joystick event. Writing only
// changes keeps the animator's journal to what actually changed; the parameters read the same.
#pragma once

#include <string>

#include "engine/media/media.h"

namespace game {

inline void keep_bool(engine::Animator& a, const std::string& name, bool v) {
    const auto* p = a.param(name);
    if (!p || !std::holds_alternative<bool>(*p) || std::get<bool>(*p) != v) a.set_bool(name, v);
}

inline void keep_float(engine::Animator& a, const std::string& name, float v) {
    const auto* p = a.param(name);
    if (!p || !std::holds_alternative<float>(*p) || std::get<float>(*p) != v) a.set_float(name, v);
}

}  // namespace game

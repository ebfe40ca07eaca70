// Game-wide values that outlive scene loads. A holder of class-level values, never instantiated
// (a component type only so that the values are reflected like every other class-level value).
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

class GlobalScripts final : public engine::Component {
public:
    // Index of the current level: countdown length, hit target, level texts, progress stored on
    // success and the value of every in-game analytics event. Not persisted; 0 at launch.
    static inline thread_local int32_t CurrLevelIndex = 0;

private:
    GlobalScripts() = default;
};

}  // namespace game

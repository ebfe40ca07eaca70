// How platform services hand work to the main thread. In the engine this is
// engine::post_to_main; tests pass their own, so the services run without an engine.
#pragma once

#include <functional>

namespace engine::platform {

// Runs `work` on the main thread at the start of a later frame, `real_delay` seconds of real
// time from now at the earliest.
using PostFn = std::function<void(std::function<void()> work, double real_delay)>;

}  // namespace engine::platform

// The scenario's reach into the platform services (settings store, application, assets, SDK
// stand-ins). Builds without them still parse every command; running one says it is not
// available yet.
#pragma once

#include <optional>
#include <string>

#include "engine/core/value.h"

namespace scenario {

class Runner;

// What a new start of the application resets that outlives an engine (the ad SDK's
// once-per-process initialisation).
void reset_process_services();

// The stored setting as a value, or nothing when the key is absent.
std::optional<engine::Value> pref_value(Runner& r, const std::string& key);

}  // namespace scenario

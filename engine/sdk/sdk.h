// The SDK clients of the running engine: the interfaces the game uses, and the simulated
// implementations behind them for the scenario language's controls. Each accessor throws
// std::logic_error when no engine is running.
#pragma once

#include "engine/sdk/ads.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/push.h"

namespace engine::sdk {

AdSdk& ads();
AnalyticsClient& analytics();
PushClient& push();

SimulatedAdSdk& simulated_ads();
SimulatedAnalytics& simulated_analytics();
SimulatedPush& simulated_push();

}  // namespace engine::sdk

// The platform services of the running engine. Each accessor answers the current engine's
// instance and throws std::logic_error when no engine is running.
#pragma once

#include <filesystem>

#include "engine/platform/application.h"
#include "engine/platform/assets.h"
#include "engine/platform/plugins.h"
#include "engine/platform/settings_store.h"

namespace engine::platform {

SettingsStore& prefs();
Application& app();
// The packaged-assets folder with this run's overrides (scenario `asset remove` and `asset write`).
AssetFolder& packaged_assets();
UrlLoader& urls();
PluginBridge& plugins();

// Back to the state of a fresh start of the application (settings excepted: a fresh data folder
// is the caller's business): run overrides, URL failure mode, quit flag, the SDK stand-ins.
void reset_services();

// $XDG_DATA_HOME/roboshift, else ~/.local/share/roboshift. Throws std::runtime_error when
// there is no home folder to be found.
std::filesystem::path default_data_dir();

}  // namespace engine::platform

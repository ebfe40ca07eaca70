// The platform services as one engine subsystem: every engine gets its own application facts,
// settings store, assets, plug-in bridge and SDK stand-ins, made from its configuration.
#include "engine/platform/platform.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/sdk/sdk.h"

namespace engine::platform {
namespace {

namespace fs = std::filesystem;

// An engine configured without a data folder (a unit test, say) gets a private one that goes
// with it, never the user's.
class DataFolder {
  public:
    explicit DataFolder(const std::string& configured) {
        if (!configured.empty()) {
            path_ = configured;
            return;
        }
        // mkdtemp overwrites the six X's in this buffer with a unique suffix, so the string has to
        // be writable, and path_ is taken from it only after the call.
        std::string tmpl = (fs::temp_directory_path() / "roboshift-data-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data folder");
        path_ = tmpl;
        owned_ = true;
    }
    ~DataFolder() {
        // Removal reports through an error code because a destructor must not throw; what cannot
        // be deleted stays behind. A configured folder leaves owned_ false and is never removed.
        std::error_code ec;
        if (owned_) fs::remove_all(path_, ec);
    }
    // Two copies with owned_ set would both delete the same folder, the first while the other
    // still used it.
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
    bool owned_ = false;
};

class PlatformServices final : public Subsystem {
  public:
    // The lambdas capture this object or the engine by reference and read them when called, so an
    // Android check sees the platform app_ has at that moment, not the one at construction.
    PlatformServices(Engine& e, const EngineConfig& c)
        : config_(c),
          data_(c.data_dir),
          app_({c.package_id, c.platform, c.assets_dir, data_.path()}),
          prefs_(data_.path(), c.throwaway_data ? SettingsStore::Durability::Off : SettingsStore::Durability::Normal),
          assets_(c.assets_dir),
          urls_(assets_, [&e](std::function<void()> fn, double delay) { e.post(std::move(fn), delay); }),
          plugins_([this] { return app_.is_android(); }),
          ads_({.deterministic = c.deterministic,
                .package_id = [this] { return app_.package_id(); },
                .post = [&e](std::function<void()> fn, double delay) { e.post(std::move(fn), delay); }}),
          analytics_(data_.path() / sdk::SimulatedAnalytics::kFileName),
          push_(c.deterministic) {
        plugins_.register_class(std::string(kFeedbackMailClass), make_feedback_mail_stand_in());
    }

    void on_frame_begin() override { push_.reap(); }

    // The package id and platform come back from config_, the copy taken at construction, so
    // changes made to app_ during a run do not survive. prefs_ and the registered plug-in classes
    // are left alone.
    void reset() {
        app_.reset(config_.package_id, config_.platform);
        assets_.clear_run_overrides();
        ads_.reset();
        analytics_.reset();
        push_.reset();
    }

    // Declaration order matters: data_ comes before the members built from its path, and assets_
    // before urls_. Destruction runs backwards, so prefs_ closes its database before data_ removes
    // a temporary folder.
    EngineConfig config_;
    DataFolder data_;
    Application app_;
    SettingsStore prefs_;
    AssetFolder assets_;
    UrlLoader urls_;
    PluginBridge plugins_;
    sdk::SimulatedAdSdk ads_;
    sdk::SimulatedAnalytics analytics_;
    sdk::SimulatedPush push_;
};

// The name must match the one services() looks up.
SubsystemRegistrar registrar("platform", 10,
                             [](Engine& e) { return std::make_unique<PlatformServices>(e, e.config()); });

// Looked up afresh at each call, so the answer follows the current engine. The cast gives null
// both for an absent subsystem and for one of another type.
PlatformServices& services() {
    Engine* e = current_engine();
    if (!e) throw std::logic_error("platform services: no engine is running");
    auto* s = dynamic_cast<PlatformServices*>(e->find_subsystem("platform"));
    if (!s) throw std::logic_error("platform services: not part of this engine");
    return *s;
}

}  // namespace

// These references point into the subsystem itself; one kept past its engine dangles.
SettingsStore& prefs() { return services().prefs_; }
Application& app() { return services().app_; }
AssetFolder& packaged_assets() { return services().assets_; }
UrlLoader& urls() { return services().urls_; }
PluginBridge& plugins() { return services().plugins_; }
void reset_services() { services().reset(); }

}  // namespace engine::platform

namespace engine::sdk {

// ads() and simulated_ads() answer the same object, once as the interface and once as the concrete
// type; the other pairs work alike.
AdSdk& ads() { return platform::services().ads_; }
AnalyticsClient& analytics() { return platform::services().analytics_; }
PushClient& push() { return platform::services().push_; }
SimulatedAdSdk& simulated_ads() { return platform::services().ads_; }
SimulatedAnalytics& simulated_analytics() { return platform::services().analytics_; }
SimulatedPush& simulated_push() { return platform::services().push_; }

}  // namespace engine::sdk

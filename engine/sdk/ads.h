// The ad-mediation SDK as the game sees it, and a simulated SDK that behaves like the real one.
//
// Most calls take a placement index, which picks the ad unit the SDK's configuration holds for it.
// Events arrive on the main thread, by the name of the game handler that receives them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/post.h"

namespace engine::sdk {

// Every event the SDK reports. The argument is empty, or the ad network's name for native ads.
inline constexpr std::array<std::string_view, 11> kAdEvents = {
    "onMediationInitialization",
    "onInterstitialAdShown",
    "onInterstitialAdClicked",
    "onVideoAdShown",
    "onVideoAdClicked",
    "onRewardedVideoAdShown",
    "onRewardedVideoAdCompleted",
    "onRewardedVideoAdClick",
    "onPopupAdShown",
    "onNativeAdLoaded",
    "onNativeAdFailedToLoad",
};
bool is_ad_event(std::string_view name);

using AdEventHandler = std::function<void(const std::string& arg)>;

class AdSdk {
  public:
    virtual ~AdSdk() = default;

    // Acts on the first call of the process only; later calls are ignored, so the first consent
    // given is the one kept.
    virtual void initialise(bool consent) = 0;

    // At most one banner is on screen: showing one replaces the one shown.
    virtual void show_banner(int32_t index) = 0;
    virtual void hide_banner() = 0;
    virtual void show_interstitial(int32_t index) = 0;
    // Native and icon ads are drawn into a scene object, named by its id.
    virtual void show_native(uint64_t object, int32_t index) = 0;
    virtual void hide_native(int32_t index) = 0;
    virtual void show_icon(uint64_t object, int32_t index) = 0;
    virtual void hide_icon(uint64_t object, int32_t index) = 0;

    virtual void load_rewarded(int32_t index) = 0;
    virtual bool is_rewarded_available(int32_t index) = 0;
    // Plays the video when one is ready; its shown and completed events follow later.
    virtual void show_rewarded(int32_t index) = 0;

    virtual std::string rate_us_url() = 0;
    virtual std::string more_apps_url() = 0;

    // Handlers run on the main thread. Throws std::invalid_argument for an unknown event name.
    virtual uint64_t subscribe(std::string_view event, AdEventHandler handler) = 0;
    virtual void unsubscribe(uint64_t id) = 0;
};

// What the SDK keeps for the whole process, across engines and SDK resets.
struct AdSdkProcess {
    std::mutex mutex;
    bool initialised = false;
    bool consent = false;
    // As a new start of the application would find it (a runner that plays several application
    // starts in one process calls this between them).
    void reset() {
        std::lock_guard lock(mutex);
        initialised = false;
        consent = false;
    }
};
AdSdkProcess& ad_sdk_process();

// Records every call in the journal (JournalKind::AdCall), one line each: "initialise True",
// "show_banner 3", "hide_banner", "rate_us_url", ... A call made while the failure mode is on
// throws "simulated ad SDK failure in <call>" and is not recorded.
//
// Deterministic (scenario runs): no event is raised unless raise() is called, and a rewarded
// video is ready exactly where set_rewarded_ready() said so; loading and showing do not change
// that. Otherwise the SDK raises its events itself through the post function: initialisation
// and interstitial and native-ad events in the next frame, a loaded rewarded video
// `load_seconds` after the load, and a shown video's shown and completed events
// `video_seconds` after it starts (a shown video is used up).
class SimulatedAdSdk : public AdSdk {
  public:
    struct Options {
        bool deterministic = true;
        std::function<std::string()> package_id;  // for the rate-us address
        platform::PostFn post;                    // needed when not deterministic
        double load_seconds = 1.0;
        double video_seconds = 5.0;
        AdSdkProcess* process = nullptr;  // nullptr: this process's
    };
    explicit SimulatedAdSdk(Options options);
    ~SimulatedAdSdk() override;

    void initialise(bool consent) override;
    void show_banner(int32_t index) override;
    void hide_banner() override;
    void show_interstitial(int32_t index) override;
    void show_native(uint64_t object, int32_t index) override;
    void hide_native(int32_t index) override;
    void show_icon(uint64_t object, int32_t index) override;
    void hide_icon(uint64_t object, int32_t index) override;
    void load_rewarded(int32_t index) override;
    bool is_rewarded_available(int32_t index) override;
    void show_rewarded(int32_t index) override;
    std::string rate_us_url() override;
    std::string more_apps_url() override;
    uint64_t subscribe(std::string_view event, AdEventHandler handler) override;
    void unsubscribe(uint64_t id) override;

    // Scenario controls.
    void set_fail(bool on) { fail_ = on; }
    bool failing() const { return fail_; }
    void set_rewarded_ready(int32_t index, bool ready);
    // Delivers an event to its handlers now, in subscription order. An error escaping a handler
    // is written to the error log and the other handlers still run. Throws
    // std::invalid_argument for an unknown event name.
    void raise(std::string_view event, const std::string& arg = {});

    // What is on screen.
    std::optional<int32_t> banner() const { return banner_; }
    std::optional<uint64_t> native_object(int32_t index) const;
    bool icon_shown(uint64_t object) const;
    bool rewarded_playing() const { return playing_.has_value(); }

    // Drops screen state, readiness, the failure mode, handlers and pending events. The
    // process-wide initialisation stays.
    void reset();

  private:
    void enter(std::string_view call);  // fail check
    void record(std::string text, uint64_t object = 0);
    // Posts work that is dropped if this SDK is reset or gone by the time it runs.
    void later(double delay, std::function<void()> work);

    Options opt_;
    AdSdkProcess& process_;
    bool fail_ = false;
    std::optional<int32_t> banner_;
    std::map<int32_t, uint64_t> natives_;
    std::set<std::pair<uint64_t, int32_t>> icons_;
    std::set<int32_t> ready_;
    std::optional<int32_t> playing_;
    struct Subscriber {
        uint64_t id;
        std::string event;
        std::shared_ptr<AdEventHandler> handler;
    };
    std::vector<Subscriber> subscribers_;
    uint64_t next_id_ = 1;
    // Pending posted work holds a weak copy; reset() and destruction replace or drop it.
    std::shared_ptr<int> epoch_ = std::make_shared<int>(0);
};

}  // namespace engine::sdk

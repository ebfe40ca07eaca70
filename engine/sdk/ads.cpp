/*
 * Simulates an ad SDK: calls are written to the journal, change a little in-memory state and,
 * unless the options ask for deterministic behaviour, post delayed work that makes rewarded ads
 * ready or raises events. SDK calls pass through enter first, so a simulated failure leaves
 * neither a journal entry nor a state change. In deterministic mode nothing is posted, and
 * readiness and events come from set_rewarded_ready and raise. Posted work is tied to epoch_ and
 * lapses when that is replaced or destroyed.
 */
#include "engine/sdk/ads.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/journal.h"
#include "engine/core/log.h"

namespace engine::sdk {

bool is_ad_event(std::string_view name) {
    return std::find(kAdEvents.begin(), kAdEvents.end(), name) != kAdEvents.end();
}

AdSdkProcess& ad_sdk_process() {
    // The simulated SDK's process is per thread, so engines on other threads have their own.
    thread_local AdSdkProcess p;
    return p;
}

// Reads opt_ because options has already been moved from. This relies on opt_ being declared
// before process_, as members are initialised in declaration order.
SimulatedAdSdk::SimulatedAdSdk(Options options)
    : opt_(std::move(options)), process_(opt_.process ? *opt_.process : ad_sdk_process()) {
    if (!opt_.deterministic && !opt_.post)
        throw std::invalid_argument("SimulatedAdSdk: a post function is needed when not deterministic");
}

SimulatedAdSdk::~SimulatedAdSdk() = default;

void SimulatedAdSdk::enter(std::string_view call) {
    if (fail_) throw std::runtime_error(fmt::format("simulated ad SDK failure in {}", call));
}

void SimulatedAdSdk::record(std::string text, uint64_t object) {
    journal().add(JournalKind::AdCall, std::move(text), object);
}

// The posted work captures this, so it carries a weak reference to epoch_ and does nothing once
// the object is destroyed or reset.
void SimulatedAdSdk::later(double delay, std::function<void()> work) {
    std::weak_ptr<int> epoch = epoch_;
    opt_.post(
        [epoch, work = std::move(work)] {
            if (epoch.lock()) work();
        },
        delay);
}

void SimulatedAdSdk::initialise(bool consent) {
    enter("initialise");
    record(fmt::format("initialise {}", consent ? "True" : "False"));
    // Only the first call per process state stores the consent and raises the event; later calls,
    // also from another instance sharing that state, are just journalled. The event is posted
    // after the lock is released.
    bool first = false;
    {
        std::lock_guard lock(process_.mutex);
        if (!process_.initialised) {
            process_.initialised = true;
            process_.consent = consent;
            first = true;
        }
    }
    if (first && !opt_.deterministic) later(0, [this] { raise("onMediationInitialization"); });
}

void SimulatedAdSdk::show_banner(int32_t index) {
    enter("show_banner");
    record(fmt::format("show_banner {}", index));
    banner_ = index;
}

void SimulatedAdSdk::hide_banner() {
    enter("hide_banner");
    record("hide_banner");
    banner_.reset();
}

void SimulatedAdSdk::show_interstitial(int32_t index) {
    enter("show_interstitial");
    record(fmt::format("show_interstitial {}", index));
    if (!opt_.deterministic) later(0, [this] { raise("onInterstitialAdShown"); });
}

void SimulatedAdSdk::show_native(uint64_t object, int32_t index) {
    enter("show_native");
    record(fmt::format("show_native {}", index), object);
    // A later object for the same index replaces the earlier one.
    natives_[index] = object;
    if (!opt_.deterministic) later(0, [this] { raise("onNativeAdLoaded", "simulated"); });
}

void SimulatedAdSdk::hide_native(int32_t index) {
    enter("hide_native");
    record(fmt::format("hide_native {}", index));
    natives_.erase(index);
}

void SimulatedAdSdk::show_icon(uint64_t object, int32_t index) {
    enter("show_icon");
    record(fmt::format("show_icon {}", index), object);
    // Entries are pairs, so one object can hold several indexes, and hide_icon removes only the
    // matching pair.
    icons_.emplace(object, index);
}

void SimulatedAdSdk::hide_icon(uint64_t object, int32_t index) {
    enter("hide_icon");
    record(fmt::format("hide_icon {}", index), object);
    icons_.erase({object, index});
}

void SimulatedAdSdk::load_rewarded(int32_t index) {
    enter("load_rewarded");
    record(fmt::format("load_rewarded {}", index));
    // The index becomes ready after load_seconds, without an event; callers find out through
    // is_rewarded_available.
    if (!opt_.deterministic) later(opt_.load_seconds, [this, index] { ready_.insert(index); });
}

bool SimulatedAdSdk::is_rewarded_available(int32_t index) {
    enter("is_rewarded_available");
    record(fmt::format("is_rewarded_available {}", index));
    return ready_.count(index) > 0;
}

void SimulatedAdSdk::show_rewarded(int32_t index) {
    enter("show_rewarded");
    record(fmt::format("show_rewarded {}", index));
    // The request is journalled but otherwise dropped when a video is already playing, whatever
    // its index, or when this one is not ready.
    if (opt_.deterministic || playing_ || !ready_.count(index)) return;
    // Showing uses up the readiness, so the same index must be loaded again.
    ready_.erase(index);
    playing_ = index;
    later(opt_.video_seconds, [this] {
        // Cleared before the events so that a handler can start the next ready video at once.
        playing_.reset();
        raise("onRewardedVideoAdShown");
        raise("onRewardedVideoAdCompleted");
    });
}

std::string SimulatedAdSdk::rate_us_url() {
    enter("rate_us_url");
    record("rate_us_url");
    return "market://details?id=" + (opt_.package_id ? opt_.package_id() : std::string());
}

std::string SimulatedAdSdk::more_apps_url() {
    enter("more_apps_url");
    record("more_apps_url");
    return "market://dev?id=roboshift";
}

uint64_t SimulatedAdSdk::subscribe(std::string_view event, AdEventHandler handler) {
    if (!is_ad_event(event)) throw std::invalid_argument(fmt::format("unknown ad event {}", event));
    uint64_t id = next_id_++;
    // The handler is shared so that raise can keep it alive even if it unsubscribes itself while
    // running.
    subscribers_.push_back({id, std::string(event), std::make_shared<AdEventHandler>(std::move(handler))});
    return id;
}

void SimulatedAdSdk::unsubscribe(uint64_t id) {
    std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
}

void SimulatedAdSdk::set_rewarded_ready(int32_t index, bool ready) {
    if (ready)
        ready_.insert(index);
    else
        ready_.erase(index);
}

// Handlers run in order of subscription, and those added during the run wait for the next event. A
// std::exception from one is logged and the rest still run, but an unknown event name throws to
// the caller.
void SimulatedAdSdk::raise(std::string_view event, const std::string& arg) {
    if (!is_ad_event(event)) throw std::invalid_argument(fmt::format("unknown ad event {}", event));
    // A handler may subscribe or unsubscribe; run over a copy, skipping those removed meanwhile.
    std::vector<std::pair<uint64_t, std::shared_ptr<AdEventHandler>>> targets;
    for (const auto& s : subscribers_)
        if (s.event == event) targets.emplace_back(s.id, s.handler);
    for (const auto& [id, handler] : targets) {
        bool still = std::any_of(subscribers_.begin(), subscribers_.end(),
                                 [id = id](const Subscriber& s) { return s.id == id; });
        if (!still || !*handler) continue;
        try {
            (*handler)(arg);
        } catch (const std::exception& e) {
            log::errorf("Error in ad event {}: {}", event, e.what());
        }
    }
}

std::optional<uint64_t> SimulatedAdSdk::native_object(int32_t index) const {
    auto it = natives_.find(index);
    if (it == natives_.end()) return std::nullopt;
    return it->second;
}

bool SimulatedAdSdk::icon_shown(uint64_t object) const {
    return std::any_of(icons_.begin(), icons_.end(), [object](const auto& e) { return e.first == object; });
}

// next_id_ is kept, so an id from before the reset cannot remove a newer subscription. The shared
// process state also stays, so a repeated initialise raises no event.
void SimulatedAdSdk::reset() {
    fail_ = false;
    banner_.reset();
    natives_.clear();
    icons_.clear();
    ready_.clear();
    playing_.reset();
    subscribers_.clear();
    // Replacing the token cancels pending work: after load_rewarded(1) and a reset, index 1 does
    // not become ready when the delay ends.
    epoch_ = std::make_shared<int>(0);
}

}  // namespace engine::sdk

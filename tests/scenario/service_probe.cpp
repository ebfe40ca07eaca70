// A behaviour that uses each platform service, so the scenario commands that steer the simulated
// services can be seen to work.
#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "engine/sdk/sdk.h"

namespace probe {

// Callbacks from the simulated services are kept in plain fields, so a scenario can steer a
// service and then read here what arrived.
class ServiceProbe : public engine::Behaviour {
public:
    int32_t rewards = 0;
    std::string token;
    std::string message;

    void awake() override {
        // The callbacks capture `this`, so each subscription's id is kept for on_destroy to
        // cancel.
        ad_sub_ = engine::sdk::ads().subscribe("onRewardedVideoAdCompleted", [this](const std::string&) { ++rewards; });
        token_sub_ = engine::sdk::push().subscribe_token([this](const std::string& t) { token = t; });
        message_sub_ = engine::sdk::push().subscribe_message([this](const engine::sdk::PushMessage& m) {
            // Sender, formatted data and, if the notification was opened, " tapped" are joined
            // into one text, so a single comparison covers the whole message.
            message = m.from + " " + engine::sdk::format_push_data(m.data) + (m.notification_opened ? " tapped" : "");
        });
    }
    // Cancels the three subscriptions made in awake. Left in place, they would call into an object
    // that no longer exists.
    void on_destroy() override {
        engine::sdk::ads().unsubscribe(ad_sub_);
        engine::sdk::push().unsubscribe(token_sub_);
        engine::sdk::push().unsubscribe(message_sub_);
    }

    void OpenUrl(std::string url) { engine::platform::app().open_url(url); }
    void Track(std::string event) { engine::sdk::analytics().log_event(event); }
    void ShowBanner(int32_t index) { engine::sdk::ads().show_banner(index); }
    bool RewardedReady(int32_t index) { return engine::sdk::ads().is_rewarded_available(index); }
    std::string RateUrl() { return engine::sdk::ads().rate_us_url(); }
    void Mail() {
        auto mail = engine::platform::plugins().find_class(engine::platform::kFeedbackMailClass);
        // Fetches the object that the plugin class returns from its static "instance" call, then
        // passes it four fixed texts.
        mail.call_static_object("instance").call("sendEmail", {"a", "b", "c", "d"});
    }
    std::string ReadAsset(std::string name) {
        // An asset error is returned as the operation's result, so a scenario can compare its text
        // instead of failing on it. Other exceptions still pass through.
        try {
            return engine::platform::packaged_assets().read_text(name);
        } catch (const engine::platform::AssetError& e) {
            return e.what();
        }
    }
    std::string PlatformName() { return std::string(engine::platform::app().platform_name()); }
    std::string Package() { return engine::platform::app().package_id(); }
    void Quit() { engine::platform::app().quit(); }
    void Initialise(bool consent) { engine::sdk::ads().initialise(consent); }
    // The consent the SDK kept from the first initialise of the process.
    bool KeptConsent() { return engine::sdk::ad_sdk_process().consent; }

private:
    uint64_t ad_sub_ = 0, token_sub_ = 0, message_sub_ = 0;
};

RS_REFLECT(ServiceProbe) {
    r.field("rewards", &ServiceProbe::rewards);
    r.field("token", &ServiceProbe::token);
    r.field("message", &ServiceProbe::message);
    r.op("OpenUrl", &ServiceProbe::OpenUrl);
    r.op("Track", &ServiceProbe::Track);
    r.op("ShowBanner", &ServiceProbe::ShowBanner);
    r.op("RewardedReady", &ServiceProbe::RewardedReady);
    r.op("RateUrl", &ServiceProbe::RateUrl);
    r.op("Mail", &ServiceProbe::Mail);
    r.op("ReadAsset", &ServiceProbe::ReadAsset);
    r.op("PlatformName", &ServiceProbe::PlatformName);
    r.op("Package", &ServiceProbe::Package);
    r.op("Quit", &ServiceProbe::Quit);
    r.op("Initialise", &ServiceProbe::Initialise);
    r.op("KeptConsent", &ServiceProbe::KeptConsent);
}

}  // namespace probe

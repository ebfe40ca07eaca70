#include "services/ads/PushInitial.h"

#include <exception>

#include "engine/sdk/sdk.h"
#include "services/ads/CustomAnalytics.h"

namespace game {

void PushInitial::start() {
    gate_ = std::make_shared<Gate>();
    gate_->self = this;
    gate_->client = &engine::sdk::push();
    gate_->app = &engine::platform::app();
    // The continuation holds the gate, never the behaviour: it may run after on_destroy.
    gate_->client->check_dependencies([gate = gate_](int status) { on_dependencies(gate, status); });
}

void PushInitial::on_dependencies(const std::shared_ptr<Gate>& gate, int status) {
    std::lock_guard lock(gate->subscription);
    if (gate->closed) return;  // destroyed while the check ran: nothing to report to
    if (status != engine::sdk::kPushAvailable) {
        engine::log::error("Push messaging cannot be used.");
        engine::log::errorf("Could not resolve all push messaging dependencies: {}", status);
        return;
    }
    gate->ids.push_back(gate->client->subscribe_token([gate](const std::string& token) {
        std::shared_lock running(gate->running);
        if (gate->self) gate->self->OnTokenReceived(token);
    }));
    gate->ids.push_back(gate->client->subscribe_message([gate](const engine::sdk::PushMessage& m) {
        std::shared_lock running(gate->running);
        if (gate->self) gate->self->OnMessageReceived(m);
    }));
    engine::log::error("Push messaging is ready.");
}

void PushInitial::on_destroy() {
    if (!gate_) return;  // never started
    {
        // Waits for handlers running on this behaviour right now, on whatever thread.
        std::unique_lock running(gate_->running);
        gate_->self = nullptr;
    }
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(gate_->subscription);
        gate_->closed = true;
        ids.swap(gate_->ids);
    }
    // Outside the gate's locks, so a client that holds its own lock while raising cannot meet us.
    for (uint64_t id : ids) gate_->client->unsubscribe(id);
}

void PushInitial::OnTokenReceived(const std::string& token) {
    // The token identifies the device: it stays out of the log.
    engine::log::error("Received Registration Token: ");
}

void PushInitial::OnMessageReceived(const engine::sdk::PushMessage& e) {
    engine::log::error("Received a new message from: " + e.from);
    engine::log::error("Received a new message Data Value: " + engine::sdk::format_push_data(e.data));
    try {
        CustomAnalytics::logNotificationOpened(e.notification_opened ? "Notification_Opened"
                                                                     : "Notification_Received");
    } catch (const std::exception&) {
        engine::log::error("Push messaging is not usable for the received message.");
    }
    try {
        for (const auto& [key, value] : e.data) {
            engine::log::error("Received a new message Data Value: " + value);
            if (e.notification_opened) {
                CustomAnalytics::logNotificationOpened("Click");
                gate_->app->open_url(value);
            }
        }
    } catch (const std::exception&) {
        engine::log::error("OnMessageReceived Failed");
    }
}

RS_REFLECT(PushInitial) {}

}  // namespace game

// Starts the push-messaging client when its scene begins, records how each push message arrived
// and opens the links a tapped notification carries.
//
// The client answers on its own threads: the dependency check completes on a worker thread and
// the token and message events are raised on the client's thread. The handlers the client holds
// reach this behaviour only through a shared gate, so a behaviour destroyed before its check
// completes is never subscribed, and once on_destroy has returned no handler is running on it or
// will run on it, whichever thread raises the event.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/platform/platform.h"
#include "engine/sdk/push.h"

namespace game {

class PushInitial : public engine::Behaviour {
public:
    void start() override;
    void on_destroy() override;

    // Both run on the client's thread.
    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const engine::sdk::PushMessage& e);

private:
    struct Gate {
        // Held shared while a handler runs on `self`; exclusively to let go of it.
        std::shared_mutex running;
        PushInitial* self = nullptr;
        // Guards the subscription: the check's continuation subscribes under it only while the
        // behaviour lives, and on_destroy takes the ids under it.
        std::mutex subscription;
        bool closed = false;
        std::vector<uint64_t> ids;
        // Taken on the main thread at start: the handlers never look up the running engine.
        engine::sdk::PushClient* client = nullptr;
        engine::platform::Application* app = nullptr;
    };
    static void on_dependencies(const std::shared_ptr<Gate>& gate, int status);

    std::shared_ptr<Gate> gate_;
};

}  // namespace game

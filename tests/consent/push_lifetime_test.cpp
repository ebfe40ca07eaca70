// A push behaviour destroyed while the client works on its own threads: no subscription survives
// it and no handler runs on it once it is gone. Meant for the sanitizer builds as well.
#include <atomic>
#include <string>
#include <thread>

#include "engine/platform/platform.h"
#include "engine/sdk/sdk.h"
#include "tests/consent/fixture.h"

namespace {

constexpr const char* kPushHost = R"({"objects": [{"name": "Push", "components": [{"type": "PushInitial"}]}]})";
constexpr const char* kEmpty = R"({"objects": []})";

class PushLifetime : public consenttest::Game {
protected:
    void SetUp() override { start({{"Empty", kEmpty}, {"PushHost", kPushHost}}, "desktop", /*deterministic=*/false); }

    static void message(const std::string& from, bool tapped = false) {
        engine::sdk::PushMessage m;
        m.from = from;
        m.notification_opened = tapped;
        m.data = {{"link", "https://example.org/" + from}};
        engine::sdk::simulated_push().deliver_message(m);
    }
};

// The check completes in the background, before or after the destroy; either way nothing is
// left subscribed, and a background check that completes later writes nothing.
TEST_F(PushLifetime, DestroyedBeforeItsCheckCompletesIsNeverSubscribed) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        e().load_now("PushHost");
        mark();
        e().frame(kFrame);  // start asks for the check on a worker thread
        engine::destroy(&obj("Push"));
        e().frame(kFrame);  // the destroy, at the end of this frame
        engine::sdk::simulated_push().settle();
        const size_t ready = errors_with("Push messaging is ready.");
        EXPECT_LE(ready, 1u);
        mark();
        message("after");
        EXPECT_EQ(errors_with("Received a new message from: after"), 0u);
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

TEST_F(PushLifetime, NoHandlerRunsOnItOnceDestroyedWhileEventsArrive) {
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        load("PushHost");
        engine::sdk::simulated_push().settle();
        mark();
        message("before");
        ASSERT_EQ(errors_with("Received a new message from: before"), 1u) << "subscribed";

        // Messages and taps keep arriving from another thread while the behaviour goes.
        std::atomic<bool> gone{false}, stop{false};
        std::atomic<int> sent_after{0};
        std::thread sender([&] {
            while (!stop) {
                const bool after = gone.load();
                message(after ? "after" : "during", /*tapped=*/true);
                engine::sdk::simulated_push().deliver_token("token");
                if (after) ++sent_after;
            }
        });
        while (errors_with("Received a new message from: during") == 0) std::this_thread::yield();
        engine::destroy(&obj("Push"));
        e().frame(kFrame);  // on_destroy returns only once no handler runs on the behaviour
        gone = true;
        while (sent_after < 20) std::this_thread::yield();
        stop = true;
        sender.join();
        EXPECT_EQ(errors_with("Received a new message from: after"), 0u);
        e().load_now("Empty");
    }
}

}  // namespace

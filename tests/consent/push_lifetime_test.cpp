// A push behaviour destroyed while the client works on its own threads: no subscription survives
// it and no handler runs on it once it is gone. Meant for the sanitizer builds as well.
#include <atomic>
#include <chrono>
#include <functional>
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

    // A broken handler must fail the test, not hang it.
    static bool eventually(const std::function<bool()>& cond) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!cond())
            if (std::chrono::steady_clock::now() > give_up) return false;
            else std::this_thread::yield();
        return true;
    }

    static void message(const std::string& from, bool tapped = false) {
        engine::sdk::PushMessage m;
        m.from = from;
        m.notification_opened = tapped;
        m.data = {{"link", "https://example.org/" + from}};
        engine::sdk::simulated_push().deliver_message(m);
    }
};

TEST_F(PushLifetime, DestroyedBeforeItsCheckCompletesIsNeverSubscribed) {
    auto& push = engine::sdk::simulated_push();
    struct Row {
        bool check_first;  // the check completes before the destroy
        size_t subscribed_before_destroy;
        size_t ready_lines;
    };
    for (const Row r : {Row{true, 2, 1}, Row{false, 0, 0}}) {
        SCOPED_TRACE(r.check_first ? "check, then destroy" : "destroy, then check");
        e().load_now("PushHost");
        push.hold_checks(!r.check_first);
        mark();
        e().frame(kFrame);  // start asks for the check
        if (r.check_first) push.settle();
        EXPECT_EQ(push.subscriptions(), r.subscribed_before_destroy);
        engine::destroy(&obj("Push"));
        e().frame(kFrame);  // the destroy, at the end of this frame
        push.settle();      // a held check completes now, after the destroy
        EXPECT_EQ(push.subscriptions(), 0u);
        EXPECT_EQ(errors_with("Push messaging is ready."), r.ready_lines);
        mark();
        message("after");
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

// The same without holding the check: it completes on its worker thread while the main thread
// goes on to the destroy, in whichever order the threads run.
TEST_F(PushLifetime, CheckRacingTheDestroyLeavesNothingSubscribed) {
    auto& push = engine::sdk::simulated_push();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        e().load_now("PushHost");
        mark();
        e().frame(kFrame);
        engine::destroy(&obj("Push"));
        e().frame(kFrame);
        push.settle();
        EXPECT_EQ(push.subscriptions(), 0u);
        EXPECT_LE(errors_with("Push messaging is ready."), 1u);
        mark();
        message("after");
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
        // The sender plays the client's own thread: bound to this engine like its workers.
        engine::WorkerBinding binding;
        std::thread sender([&] {
            engine::WorkerBinding::Entered entered(binding);
            while (!stop) {
                const bool after = gone.load();
                message(after ? "after" : "during", /*tapped=*/true);
                engine::sdk::simulated_push().deliver_token("token");
                if (after) ++sent_after;
            }
        });
        const bool handled = eventually([&] { return errors_with("Received a new message from: during") > 0; });
        engine::destroy(&obj("Push"));
        e().frame(kFrame);  // on_destroy returns only once no handler runs on the behaviour
        gone = true;
        const bool sent = eventually([&] { return sent_after >= 20; });
        stop = true;
        sender.join();
        ASSERT_TRUE(handled) << "no message reached the behaviour before the destroy";
        ASSERT_TRUE(sent);
        EXPECT_EQ(errors_with("Received a new message from: after"), 0u);
        EXPECT_EQ(engine::sdk::simulated_push().subscriptions(), 0u);
        e().load_now("Empty");
    }
}

}  // namespace

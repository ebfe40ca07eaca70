/*
 * Exercises SimulatedPush, which runs dependency checks and event handlers on worker threads. A
 * deterministic instance finishes a check before check_dependencies returns; otherwise settle()
 * must be called before the results are read, while reap() does not wait. Callbacks capture test
 * locals by reference, so they have to finish before those locals go out of scope.
 */
#include "engine/sdk/push.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/test_support.h"

using engine::sdk::format_push_data;
using engine::sdk::PushMessage;
using engine::sdk::SimulatedPush;

TEST(Push, DependencyCheckCompletesOnAWorkerThreadWithTheStatusGiven) {
    struct Case {
        bool deterministic;
        std::optional<int> status;  // none: never set
        int expected;
    };
    // A status that was never set is reported as 0, in both modes.
    const Case cases[] = {{true, std::nullopt, 0}, {true, 2, 2}, {false, std::nullopt, 0}, {false, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "deterministic " << c.deterministic << " status " << c.expected);
        SimulatedPush push(c.deterministic);
        if (c.status) push.set_status(*c.status);
        // No case expects -1, so it shows that the callback has not run.
        std::atomic<int> got{-1};
        // A plain variable is enough here: the callback writes it before storing to the atomic,
        // and the test reads it only after settle().
        std::thread::id ran_on;
        push.check_dependencies([&](int status) {
            ran_on = std::this_thread::get_id();
            got = status;
        });
        // Deterministic runs: done before the call returns, so within the frame that started it.
        if (c.deterministic) {
            EXPECT_EQ(got.load(), c.expected);
        }
        push.settle();
        EXPECT_EQ(got.load(), c.expected);
        EXPECT_NE(ran_on, std::this_thread::get_id());
    }
}

TEST(Push, BackgroundChecksAreReapedOnceFinished) {
    SimulatedPush push(false);
    std::atomic<bool> release{false};
    std::atomic<int> done{0};
    push.check_dependencies([&](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
    });
    // The check spins until release is set further down, so a reap() that waited would hang here.
    push.reap();  // does not wait for the running check
    EXPECT_EQ(done.load(), 0);
    release = true;
    push.settle();
    EXPECT_EQ(done.load(), 1);
}

TEST(Push, TokenAndMessageEventsRunOnAWorkerAndReturnAfterTheHandlers) {
    SimulatedPush push;
    std::vector<std::string> seen;
    std::vector<std::thread::id> threads;
    push.subscribe_token([&](const std::string& token) {
        seen.push_back("token " + token);
        threads.push_back(std::this_thread::get_id());
    });
    auto msg_id = push.subscribe_message([&](const PushMessage& m) {
        seen.push_back("from " + m.from + " " + format_push_data(m.data) +
                       (m.notification_opened ? " tapped" : ""));
        threads.push_back(std::this_thread::get_id());
    });
    // This handler stays subscribed after msg_id is removed, so it throws on both deliveries and
    // accounts for the two journal errors.
    push.subscribe_message([&](const PushMessage&) { throw std::runtime_error("handler broke"); });

    size_t mark = engine::journal().size();
    push.deliver_token("tok-1");
    push.deliver_message({"sender", {{"url", "https://example.invalid/a"}, {"b", "2"}}, true});
    push.unsubscribe(msg_id);
    push.deliver_message({"sender", {}, false});

    EXPECT_EQ(seen, (std::vector<std::string>{"token tok-1",
                                              "from sender {url: https://example.invalid/a, b: 2} tapped"}));
    // The handlers fill these vectors without a lock, which works because each deliver call
    // returns only after its handlers have run.
    for (auto id : threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(rs_test::journal_texts(engine::JournalKind::Error, mark).size(), 2u)
        << "each escaped error is logged";
}

TEST(Push, MessageDataAsText) {
    EXPECT_EQ(format_push_data({}), "{}");
    EXPECT_EQ(format_push_data({{"key", "value"}}), "{key: value}");
    // Keys out of alphabetical order show that the data is not sorted.
    EXPECT_EQ(format_push_data({{"z", "1"}, {"a", "2"}}), "{z: 1, a: 2}") << "in the order sent";
}

TEST(Push, ResetDropsHandlersAndStatus) {
    SimulatedPush push;
    int tokens = 0;
    push.subscribe_token([&](const std::string&) { ++tokens; });
    push.set_status(3);
    push.reset();
    push.deliver_token("t");
    EXPECT_EQ(tokens, 0);
    // A plain int read without settle(): this relies on the default-constructed object completing
    // the check within the call.
    int status = -1;
    push.check_dependencies([&](int s) { status = s; });
    EXPECT_EQ(status, 0);
}

TEST(Push, AHeldBackgroundCheckCompletesOnlyWhenLetGo) {
    SimulatedPush push(false);
    push.hold_checks(true);
    std::atomic<int> done{0};
    push.check_dependencies([&](int) { ++done; });
    // Gives a check that was not really held time to finish, so that the zero below means
    // something.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    push.reap();
    EXPECT_EQ(done.load(), 0);
    auto id = push.subscribe_token([](const std::string&) {});
    push.subscribe_message([](const PushMessage&) {});
    // Token and message subscriptions share one count: 1 + 1 = 2, then 1 after the token handler
    // is removed.
    EXPECT_EQ(push.subscriptions(), 2u);
    push.unsubscribe(id);
    EXPECT_EQ(push.subscriptions(), 1u);
    push.settle();  // lets go first
    EXPECT_EQ(done.load(), 1);
}

// Analytics events: the name each operation sends and the debug lines around it.
#include "services/ads/CustomAnalytics.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "engine/sdk/sdk.h"

using game::CustomAnalytics;

namespace {

// A journal entry cut down to kind and text, so that events and log lines can be compared as one
// ordered sequence.
struct Entry {
    engine::JournalKind kind;
    std::string text;
    bool operator==(const Entry&) const = default;
};
// Lets the test framework print readable entries when two lists differ.
std::ostream& operator<<(std::ostream& o, const Entry& e) {
    return o << (e.kind == engine::JournalKind::Analytics ? "event " : "log ") << '"' << e.text << '"';
}
Entry ev(std::string t) { return {engine::JournalKind::Analytics, std::move(t)}; }
Entry line(std::string t) { return {engine::JournalKind::Log, std::move(t)}; }

class Analytics : public ::testing::Test {
protected:
    engine::Engine engine_{engine::EngineConfig{}};
    // The engine member is built before this body runs, so whatever its start wrote to the journal
    // is dropped here.
    Analytics() { engine::journal().clear(); }

    // Runs `call` and returns the events and log lines it added, in journal order; entries of
    // other kinds are skipped. Only what is written before the call returns is seen.
    std::vector<Entry> record(const std::function<void()>& call) {
        // Taken before the call, so entries left by earlier calls stay out of the result.
        size_t from = engine::journal().size();
        call();
        std::vector<Entry> out;
        for (auto& j : engine::journal().since(from))
            if (j.kind == engine::JournalKind::Analytics || j.kind == engine::JournalKind::Log)
                out.push_back({j.kind, j.text});
        return out;
    }
};

struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<Entry> expected;  // in order
};

TEST_F(Analytics, EachOperationSendsItsEventWithItsLines) {
    // The expected texts keep the exact spacing and joints of each operation. For "Play " and
    // "MainMenu" the event is "level_started_Play _MainMenu", while the debug line after it reads
    // "level_startedPlay _MainMenu", with no underscore after "started". With three arguments "Big
    // bridge" becomes "Big_bridge", and the world "City one" appears nowhere.
    const std::vector<Case> cases = {
        {"two-argument level start keeps spaces",
         [] { CustomAnalytics::logLevelStarted("Play ", "MainMenu"); },
         {line("level  Play "), ev("level_started_Play _MainMenu"), line("Analytics: level_startedPlay _MainMenu"),
          line("Analytics: logLevelStarted:Play :MainMenu")}},
        {"in-game events pass the level index as text",
         [] { CustomAnalytics::logLevelStarted("GamePlay_Pause_Level", "1"); },
         {line("level  GamePlay_Pause_Level"), ev("level_started_GamePlay_Pause_Level_1"),
          line("Analytics: level_startedGamePlay_Pause_Level_1"),
          line("Analytics: logLevelStarted:GamePlay_Pause_Level:1")}},
        {"three-argument level start replaces spaces and ignores the world",
         [] { CustomAnalytics::logLevelStarted("City one", "Big bridge", "3"); },
         {ev("level_started_Big_bridge_3"), line("Analytics: level_startedBig_bridge_3")}},
        {"level failed: every word joined by single underscores",
         [] { CustomAnalytics::logLevelFailed("Sea fight", "4"); },
         {ev("level_failed_Sea_fight_4"), line("Analytics: level_failed_Sea_fight_4")}},
        {"three-argument level failed names the world in its second line",
         [] { CustomAnalytics::logLevelFailed("City 2", "Sea fight", "4"); },
         {ev("level_failed_Sea_fight_4"), line("Analytics: level_failed_Sea_fight_4"),
          line("Analytics: logLevelFailed:City 2:Sea_fight:4")}},
        {"level completed",
         [] { CustomAnalytics::logLevelCompleted("Last stand", "9"); },
         {ev("level_completed_Last_stand_9"), line("Analytics: level_completed_Last_stand_9")}},
        {"three-argument level completed is the same event",
         [] { CustomAnalytics::logLevelCompleted("City 3", "Last stand", "9"); },
         {ev("level_completed_Last_stand_9"), line("Analytics: level_completed_Last_stand_9")}},
        {"design event of three words",
         [] { CustomAnalytics::logDesignEvent("spin wheel opened"); },
         {ev("spin_wheel_opened"), line("Analytics: spin_wheel_opened")}},
        {"notification opened keeps spaces",
         [] { CustomAnalytics::logNotificationOpened("Daily bonus"); },
         {line("level  Daily bonus"), ev("Open_Daily bonus"), line("Analytics: Open_Daily bonus")}},
    };
    // Whole lists are compared, so a missing, extra or reordered entry fails the case. The cases
    // share one engine, and record's start index keeps them apart.
    for (const Case& c : cases) EXPECT_EQ(record(c.call), c.expected) << c.what;
}

TEST_F(Analytics, AFailedSendIsLoggedAndSwallowedWithoutTheLinesAfterIt) {
    // From here on sends to the simulated service fail, until the flag is cleared below.
    engine::sdk::simulated_analytics().set_fail(true);
    const std::string error = "Analytics: Error in Analytics: std::runtime_error: simulated analytics failure";
    // The "level" line is written before the send and so survives; the event and the two lines
    // that normally follow are replaced by the error line.
    EXPECT_EQ(record([] { CustomAnalytics::logLevelStarted("GamePlay_Home_Level", "0"); }),
              (std::vector<Entry>{line("level  GamePlay_Home_Level"), line(error)}));
    // A design event writes nothing ahead of its send, which leaves the error line alone.
    EXPECT_EQ(record([] { CustomAnalytics::logDesignEvent("a b"); }), (std::vector<Entry>{line(error)}));

    // Once sends work again the next event goes through with its usual line, so an earlier failure
    // has no lasting effect.
    engine::sdk::simulated_analytics().set_fail(false);
    EXPECT_EQ(record([] { CustomAnalytics::logDesignEvent("a b"); }),
              (std::vector<Entry>{ev("a_b"), line("Analytics: a_b")}));
}

TEST_F(Analytics, CallsFromAnotherThreadAreSent) {
    // This thread and the loop below send at the same time, 50 events each.
    std::thread push([] {
        for (int i = 0; i < 50; ++i) CustomAnalytics::logNotificationOpened("Click");
    });
    for (int i = 0; i < 50; ++i) CustomAnalytics::logLevelStarted("Play ", "MainMenu");
    // Joined before the events are read, so that all 50 sends of the thread have returned and
    // nothing adds to the list any more.
    push.join();
    // How the two threads interleave is not fixed, so only the number of each event is checked,
    // not the order.
    auto sent = engine::sdk::simulated_analytics().events();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Open_Click"), 50);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "level_started_Play _MainMenu"), 50);
}

// A plain TEST without the fixture, so no engine is built for the call.
TEST(AnalyticsWithoutEngine, IsAnErrorLineNotACrash) {
    // The journal can be used without an engine and may still hold entries of tests run earlier in
    // this process.
    engine::journal().clear();
    CustomAnalytics::logDesignEvent("x");
    // Not filtered by kind: the one entry expected is the only thing the call may write.
    auto entries = engine::journal().since(0);
    ASSERT_EQ(entries.size(), 1u);
    // rfind from position 0 can match only at the start, which makes this a prefix test; the
    // exception's own message after the type is left open.
    EXPECT_EQ(entries[0].text.rfind("Analytics: Error in Analytics: std::logic_error: ", 0), 0u) << entries[0].text;
}

}  // namespace

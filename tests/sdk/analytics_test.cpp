/*
 * Sends events through SimulatedAnalytics and checks that its three records agree: the shared
 * journal, the object's own events() and a file holding one JSON object per line. The journal
 * outlives a single object, so tests that read it note its size first and look only at entries
 * from that mark on.
 */
#include "engine/sdk/analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/platform/test_support.h"

using engine::JournalKind;
using engine::sdk::SimulatedAnalytics;

namespace {

// A malformed line makes parse throw, so a torn write fails the test instead of being skipped. A
// file that cannot be opened gives an empty vector, which is why callers assert the size before
// indexing.
std::vector<nlohmann::json> file_lines(const std::filesystem::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

}  // namespace

TEST(Analytics, AcceptedEventsGoToTheJournalAndTheFile) {
    rs_test::TempDir dir;
    const auto file = dir / SimulatedAnalytics::kFileName;
    size_t mark = engine::journal().size();
    {
        SimulatedAnalytics a(file);
        a.log_event("level_started_Play _MainMenu");
        // The space after \xff ends the hex escape; a hex digit there would be read as part of it.
        a.log_event("quote\" and \xff byte");  // not UTF-8: still accepted
        a.set_fail(true);
        try {
            a.log_event("Open_Click");
            FAIL() << "expected the failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "simulated analytics failure");
        }
        a.set_fail(false);
        a.log_event("Open_Click");
        // Three from four calls: the one that threw left no event behind.
        EXPECT_EQ(a.events().size(), 3u);
    }
    SimulatedAnalytics reopened(file);
    reopened.log_event("second run");

    EXPECT_EQ(rs_test::journal_texts(JournalKind::Analytics, mark),
              (std::vector<std::string>{"level_started_Play _MainMenu", "quote\" and \xff byte", "Open_Click",
                                        "second run"}));
    auto lines = file_lines(file);
    ASSERT_EQ(lines.size(), 4u) << "appended, never rewritten";
    EXPECT_EQ(lines[0]["event"], "level_started_Play _MainMenu");
    EXPECT_EQ(lines[2]["event"], "Open_Click");
    EXPECT_EQ(lines[3]["event"], "second run");
    EXPECT_TRUE(lines[0]["time"].is_string());
}

TEST(Analytics, AnUnwritableFileIsAFailureNamingIt) {
    rs_test::TempDir dir;
    // The parent folder is never created, so the error is expected from log_event, not from the
    // constructor.
    const auto file = dir / "missing-folder" / "analytics.jsonl";
    SimulatedAnalytics a(file);
    size_t mark = engine::journal().size();
    try {
        a.log_event("x");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
    }
    EXPECT_TRUE(rs_test::journal_texts(JournalKind::Analytics, mark).empty());
    EXPECT_TRUE(a.events().empty());
}

TEST(Analytics, SafeFromManyThreadsAtOnce) {
    rs_test::TempDir dir;
    const auto file = dir / SimulatedAnalytics::kFileName;
    SimulatedAnalytics a(file);
    constexpr int kThreads = 6, kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&a, t] {
            for (int i = 0; i < kEach; ++i) a.log_event("t" + std::to_string(t) + "_" + std::to_string(i));
        });
    for (auto& th : threads) th.join();

    auto lines = file_lines(file);  // every line whole and parseable
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    auto events = a.events();
    ASSERT_EQ(events.size(), lines.size());
    // Thread interleaving varies, so the order is compared between the two records, not with a
    // fixed sequence.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]["event"], events[i]) << "file and record agree";
}

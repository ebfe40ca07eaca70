// What the demo tells a person: watched values once they hold, no empty texts, the summary line,
// and the time across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scenario/scenario.h"
#include "tests/scenario/support.h"

namespace {

// Keeps every narrated line with its time, in the order told, so a test can check wording and
// stamps separately.
struct Recorder : scenario::Narrator {
    std::vector<std::pair<double, std::string>> lines;
    void line(double t, const std::string& text) override { lines.emplace_back(t, text); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto& l : lines) out.push_back(l.second);
        return out;
    }
};

// Runs the script with the recorder attached and returns only the texts. The caller owns the
// recorder and can still read the times afterwards. A failed run is reported, but the lines told
// so far are returned.
std::vector<std::string> narrate(const std::string& text, Recorder& rec) {
    scenario::Outcome o = scenario::run_text("narrated.scn", text, scenario_test::test_options(), ".", &rec);
    EXPECT_TRUE(o.passed) << o.line << ": " << o.message;
    return rec.texts();
}

TEST(Narration, AWatchedTextIsToldOnceItHoldsAndNeverEmpty) {
    Recorder rec;
    auto lines = narrate(
        "load Runner\nset Canvas/Title Text.text \"\"\nwatch Canvas/Title Title\nframes 30\n"
        "set Canvas/Title Text.text one\nframes 2\nset Canvas/Title Text.text two\nframes 30\n"
        "set Canvas/Title Text.text three\nsay next\nframes 30\n",
        rec);
    // The empty title is never told, though it lasts 30 frames. "one" is replaced after 2 frames
    // and is skipped, while "two" stays for 30 and is told. "three" has no frames before the say
    // command, yet must come out ahead of "next".
    const std::vector<std::string> want = {"Scene Runner loaded", "Title: two", "Title: three", "next"};
    EXPECT_EQ(lines, want);
}

TEST(Narration, TheSummarySaysWhatTheRunDidAcrossARestart) {
    Recorder rec;
    auto lines = narrate(
        "load Runner\ncall Services ServiceProbe.Track opened\ncall Probe Probe.Add 2\nprefs set Coins int 5\n"
        "wait 2\nrestart\nload Runner\nallow errors\ncall Probe Probe.Boom\n"
        "summary adds \"log:added 2\" coins prefs:Coins missing prefs:Nope total static:Probe.total\n",
        rec);
    ASSERT_FALSE(lines.empty());
    // Runner is loaded twice but counts as one scene. The added log line and the tracked event
    // come from before the restart and still count, and Coins keeps its 5.
    EXPECT_EQ(lines.back(),
              "Summary: scenes visited: 1 (Runner); adds: 1; coins: 5; missing: absent; total: 0; "
              "analytics events sent: 1; errors: 1");
    // The stamps go on from where the first run stopped.
    EXPECT_GE(rec.lines.back().first, 2.0);
}

TEST(Narration, SummaryItemsAreCheckedBeforeTheRun) {
    const scenario_test::Case cases[] = {
        {"label without item", "summary coins", 1, "the line ends early"},
        {"unknown item", "summary coins Coins", 1, "expected prefs:KEY, log:TEXT or static:Class.field"},
        {"unknown class-level value", "summary x static:Probe.nothing", 1, "Probe has no class-level value \"nothing\""},
        {"a run without a narrator still checks it", "load Runner\nsummary x prefs:Coins"},
    };
    for (const auto& c : cases) scenario_test::check(c);
}

}  // namespace

// The explorer on its fixture build: a broken button (two, one of them reached only by its place
// among the buttons), a delayed load, a button that does nothing, a panel, the back key, a quit,
// an unreachable scene and a scene that does not load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/scenario/explore.h"

namespace {

namespace fs = std::filesystem;
using scenario::ExploreOptions;
using scenario::ExploreReport;

ExploreOptions fixture_options() {
    ExploreOptions o;
    o.run.scenes_dir = std::string(RS_TEST_DATA) + "/scenes/explore";
    o.run.assets_dir = RS_TEST_DATA;
    o.settle = 4;  // the fixture's delayed load comes after 3 s
    return o;
}

const ExploreReport& fixture_report() {
    static const ExploreReport r = scenario::explore(fixture_options());
    return r;
}

const scenario::ExplorePress* find_press(const ExploreReport& r, const std::string& scene, const std::string& action) {
    for (auto& p : r.presses)
        if (p.scene == scene && p.action == action) return &p;
    return nullptr;
}

scenario::Options run_options() {
    scenario::Options o;
    o.scenes_dir = fixture_options().run.scenes_dir;
    o.assets_dir = RS_TEST_DATA;
    return o;
}

TEST(Explore, ReachesEveryScreenAndReportsTheScenesNeverReached) {
    const ExploreReport& r = fixture_report();
    ASSERT_TRUE(r.start_error.empty()) << r.start_error;
    EXPECT_TRUE(r.stopped.empty()) << r.stopped;
    EXPECT_EQ(r.scenes_reached, (std::vector<std::string>{"Home", "Next", "Later"}));
    EXPECT_EQ(r.unreached, (std::vector<std::string>{"Hidden", "Broken"}));
    EXPECT_FALSE(r.clean());
    for (auto& s : r.screens) EXPECT_TRUE(s.pressed_through) << s.scene;
}

TEST(Explore, SaysWhereEachPressLed) {
    const ExploreReport& r = fixture_report();
    struct Row {
        const char* scene;
        const char* action;
        const char* led_to;  // the start of it
        bool nothing;
    };
    const Row rows[] = {
        {"Home", "click Canvas/btn_Next", "loads Next", false},
        // The load comes 3 s after the press: the explorer waits for it.
        {"Home", "click Canvas/btn_Later", "loads Later", false},
        {"Home", "click Canvas/btn_Panel", "shows Panel", false},
        {"Home", "click Canvas/btn_Idle", "nothing", true},
        {"Home", "key Escape", "nothing", true},
        {"Home", "click Canvas/Panel/btn_Close", "hides Panel", false},
        {"Next", "key Escape", "loads Home", false},
        {"Next", "click Row/btn_Same", "loads Home", false},
        {"Later", "click btn_Quit", "quits the application", false},
    };
    for (const Row& row : rows) {
        const scenario::ExplorePress* p = find_press(r, row.scene, row.action);
        ASSERT_NE(p, nullptr) << row.scene << ": " << row.action;
        EXPECT_EQ(p->led_to.rfind(row.led_to, 0), 0u) << row.action << ": " << p->led_to;
        EXPECT_EQ(p->nothing, row.nothing) << row.action;
    }
    EXPECT_EQ(find_press(r, "Later", "click btn_Quit")->to_screen, -1);
    // The panel is a screen of its own, and its close button leads back to the first one.
    const scenario::ExplorePress* panel = find_press(r, "Home", "click Canvas/btn_Panel");
    EXPECT_TRUE(panel->new_screen);
    EXPECT_EQ(find_press(r, "Home", "click Canvas/Panel/btn_Close")->to_screen, 0);
}

TEST(Explore, EachErrorComesWithAScenarioThatFailsTheSameWay) {
    const ExploreReport& r = fixture_report();
    std::vector<const scenario::ExploreFinding*> errors;
    for (auto& f : r.findings)
        if (f.kind == "error") errors.push_back(&f);
    ASSERT_EQ(errors.size(), 2u);
    // Breadth first: the next screen comes before the panel's.
    std::swap(errors[0], errors[1]);
    EXPECT_EQ(errors[0]->action, "click Canvas/Panel/btn_Broken");
    EXPECT_NE(errors[0]->message.find("the broken button"), std::string::npos) << errors[0]->message;
    // The second button of the row shares its name with the first, so only its place names it.
    EXPECT_EQ(errors[1]->action, "click %Button[1]");
    EXPECT_NE(errors[1]->message.find("the second broken button"), std::string::npos) << errors[1]->message;
    for (auto* f : errors) {
        scenario::Outcome o = scenario::run_text("finding.scn", f->scenario, run_options());
        EXPECT_FALSE(o.passed) << f->scenario;
        EXPECT_NE(o.message.find("an error escaped a callback: " + f->message), std::string::npos) << o.message;
        // Without its last press (the press and the frames after it) the replay passes.
        std::string text = f->scenario;
        for (int cut = 0; cut < 2; ++cut) text.erase(text.find_last_of('\n', text.size() - 2) + 1);
        scenario::Outcome before = scenario::run_text("before.scn", text, run_options());
        EXPECT_TRUE(before.passed) << before.line << ": " << before.message << "\n" << text;
    }
}

TEST(Explore, ASceneThatDoesNotLoadIsAFindingReplayedByLoadingIt) {
    const ExploreReport& r = fixture_report();
    auto it = std::find_if(r.findings.begin(), r.findings.end(), [](auto& f) { return f.kind == "scene check"; });
    ASSERT_NE(it, r.findings.end());
    EXPECT_EQ(it->scene, "Broken");
    EXPECT_NE(it->message.find("NoSuchBehaviour"), std::string::npos) << it->message;
    scenario::Outcome o = scenario::run_text("check.scn", it->scenario, run_options());
    EXPECT_FALSE(o.passed);
    EXPECT_NE(o.message.find("cannot load scene Broken"), std::string::npos) << o.message;
}

TEST(Explore, TheSameSeedExploresTheSameWay) {
    auto without_time = [](const ExploreReport& r) {
        nlohmann::json j = nlohmann::json::parse(scenario::report_json(r));
        j.erase("seconds");
        return j;
    };
    ExploreOptions o = fixture_options();
    o.run.seed = 7;
    nlohmann::json a = without_time(scenario::explore(o));
    EXPECT_EQ(a, without_time(scenario::explore(o)));
    // Another seed rolls another way: the pointer trigger's outcome is the seed's.
    bool differs = false;
    for (uint64_t seed = 1; seed <= 5 && !differs; ++seed) {
        o.run.seed = seed;
        differs = without_time(scenario::explore(o)) != a;
    }
    EXPECT_TRUE(differs);
}

TEST(Explore, AScreenThatAReplayDoesNotLeadBackToIsAFinding) {
    ExploreOptions o = fixture_options();
    o.run.scenes_dir = std::string(RS_TEST_DATA) + "/scenes/explore-flaky";
    ExploreReport r = scenario::explore(o);
    auto it = std::find_if(r.findings.begin(), r.findings.end(), [](auto& f) { return f.kind == "replay"; });
    ASSERT_NE(it, r.findings.end()) << scenario::report_text(r);
    EXPECT_EQ(it->scene, "Flaky");
    EXPECT_NE(it->message.find("lead to another screen of Flaky when played again"), std::string::npos) << it->message;
    EXPECT_FALSE(r.screens.at(1).pressed_through);
}

TEST(Explore, StopsAtItsBounds) {
    ExploreOptions o = fixture_options();
    o.max_presses = 3;
    ExploreReport r = scenario::explore(o);
    EXPECT_EQ(r.presses.size(), 3u);
    EXPECT_EQ(r.stopped, "the bound of 3 presses");
    EXPECT_FALSE(r.screens[0].pressed_through);

    o = fixture_options();
    o.max_time = 20;  // the start and a few presses of 4 s each
    r = scenario::explore(o);
    EXPECT_EQ(r.stopped, "the bound of 20 s of play");
    EXPECT_GE(r.played, 20);
    EXPECT_LT(r.played, 30);
}

TEST(Explore, StartsWhereItIsToldAfterItsSetup) {
    ExploreOptions o = fixture_options();
    o.starts = {"Later"};
    o.setup = "# a comment\nprefs set seen int 1\n";
    ExploreReport r = scenario::explore(o);
    ASSERT_TRUE(r.start_error.empty()) << r.start_error;
    EXPECT_EQ(r.scenes_reached.front(), "Later");
    EXPECT_NE(std::find(r.scenes_reached.begin(), r.scenes_reached.end(), "Next"), r.scenes_reached.end());

    // A scene no press opens is pressed through from a start of its own.
    o.starts = {"Home", "Hidden"};
    r = scenario::explore(o);
    EXPECT_EQ(r.unreached, std::vector<std::string>{"Broken"});
    EXPECT_EQ(r.screens.at(1).scene, "Hidden");
    EXPECT_EQ(r.screens.at(1).depth, 0);

    o.setup = "expect prefs seen == 1\n";
    r = scenario::explore(o);
    EXPECT_NE(r.start_error.find("prefs seen"), std::string::npos) << r.start_error;
    EXPECT_TRUE(r.presses.empty());
}

TEST(Explore, WritesTheFindingsAndAReportForTools) {
    ExploreReport r = fixture_report();
    fs::path dir = fs::path(RS_BINARY_DIR) / "explore-test-findings";
    fs::remove_all(dir);
    auto files = scenario::write_findings(r, dir.string());
    ASSERT_EQ(files.size(), r.findings.size());
    for (auto& f : files) EXPECT_TRUE(fs::exists(f)) << f;
    scenario::Outcome o = scenario::run_file(files.front(), run_options());
    EXPECT_FALSE(o.passed);
    nlohmann::json j = nlohmann::json::parse(scenario::report_json(r));
    EXPECT_EQ(j["unreached"], nlohmann::json::array({"Hidden", "Broken"}));
    EXPECT_EQ(j["presses"].size(), r.presses.size());
    EXPECT_EQ(j["findings"][0]["file"], files.front());
    EXPECT_FALSE(j["clean"].get<bool>());
    std::string text = scenario::report_text(r);
    EXPECT_NE(text.find("Never reached: Hidden, Broken"), std::string::npos) << text;
    EXPECT_NE(text.find("Home: click Canvas/btn_Idle"), std::string::npos) << text;
    fs::remove_all(dir);
}

}  // namespace

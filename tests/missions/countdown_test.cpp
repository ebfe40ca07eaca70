// The mission countdown: its limit per level, its text, time's up and the pause flag.
#include <gtest/gtest.h>

#include "game/missions/GameDialogs_389.h"
#include "game/missions/GlobalScripts.h"
#include "game/missions/TimeController_389.h"
#include "tests/missions/fixture.h"

namespace {

using game::GlobalScripts;
using game::TimeController_389;

// The build index handed to load, which asks the engine for "#4".
constexpr int kTask2 = 4;

class Countdown : public missiontest::Game {
protected:
    // Looked up on each call and not kept, so a test that loads again gets the component of the
    // current scene.
    TimeController_389& timer() { return comp<TimeController_389>("Main Camera"); }
    std::string shown() { return text("InGameCanvas/timebg/TimeText"); }
};

TEST_F(Countdown, StartsFromTheLimitOfTheLevel) {
    struct Row {
        int level;
        const char* first;
    };
    // The texts stand for limits of 400, 350, 300, 200 and 20 seconds. The full limit is still
    // shown after load's one frame, because the text is written before that frame's time is taken
    // off.
    const Row rows[] = {
        {0, "06:40"}, {1, "06:40"}, {2, "05:50"}, {3, "05:00"}, {9, "05:00"}, {10, "03:20"}, {11, "03:20"},
        {12, "00:20"},
        // Past the table (the third mission screen stores up to 15): its last entry.
        {13, "00:20"}, {15, "00:20"},
    };
    for (const Row& r : rows) {
        // Must be set before load, whose first frame already shows the limit of the level.
        GlobalScripts::CurrLevelIndex = r.level;
        load(kTask2);
        EXPECT_EQ(shown(), r.first) << "level " << r.level;
        EXPECT_FALSE(TimeController_389::isGamePaused);
        EXPECT_FALSE(TimeController_389::isTimeOver);
    }
}

TEST_F(Countdown, ANegativeLevelIsASceneErrorNotACrash) {
    GlobalScripts::CurrLevelIndex = -1;
    // Marked before the load, since errors() returns only what was journalled after the mark and
    // the error arises while loading.
    mark();
    load(kTask2);
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors()[0].find("level index -1 has no time limit"), std::string::npos) << errors()[0];
    // The scene must go on running after the error; an exception out of one of these frames would
    // fail the test.
    frames(3);
}

TEST_F(Countdown, ShowsTheTimeFromTheStartOfEachFrame) {
    load(kTask2);
    struct Row {
        float remaining;
        const char* text;
    };
    // Fractions are dropped, not rounded: 65.7 gives one minute and 5 seconds, and 0.5 already
    // reads 00:00 while time is still left.
    for (Row r : {Row{65.7f, "01:05"}, Row{9.2f, "00:09"}, Row{60.f, "01:00"}, Row{0.5f, "00:00"}}) {
        timer().timeToCompleteLevel = r.remaining;
        frames(1);
        EXPECT_EQ(shown(), r.text) << r.remaining;
        // Needs a tolerance: floats near 65.7 lie about 0.000008 apart, so the subtraction cannot
        // be compared exactly.
        EXPECT_NEAR(timer().timeToCompleteLevel, r.remaining - 1.f / 60, 1e-5) << "one frame taken off";
    }
}

TEST_F(Countdown, TimesUpOnceOnTheFirstFrameBelowZero) {
    load(kTask2);
    timer().timeToCompleteLevel = 0;  // exactly zero is still counted down
    mark();
    frames(1);
    EXPECT_LT(timer().timeToCompleteLevel, 0);
    EXPECT_TRUE(TimeController_389::isTimeOver);
    EXPECT_TRUE(active("DialogCanvas/timesup"));
    EXPECT_EQ(engine::time::time_scale(), 0);
    EXPECT_EQ(shown(), "00:00");

    engine::time::set_time_scale(1);  // even with time running again nothing more happens
    // About -1/60, the value left by the single frame that crossed zero.
    const float frozen = timer().timeToCompleteLevel;
    frames(30);
    // The mark was set before the crossing frame, so this covers all 31 frames: a second time's up
    // would add a second event.
    EXPECT_EQ(events(), std::vector<std::string>{"level_started_GamePlay_TimesUp_Level_0"});
    EXPECT_EQ(timer().timeToCompleteLevel, frozen);
    EXPECT_EQ(shown(), "00:00");
}

TEST_F(Countdown, APausedCountdownStandsStillWhateverTheTimeScale) {
    load(kTask2);
    TimeController_389::isGamePaused = true;
    const float left = timer().timeToCompleteLevel;
    frames(120);
    EXPECT_EQ(timer().timeToCompleteLevel, left);
    EXPECT_EQ(engine::time::time_scale(), 1);
    // Load's frame showed 06:40 and left 399.98 seconds. The paused frames still rewrite the text,
    // which therefore drops to 06:39 although the count stands still.
    EXPECT_EQ(shown(), "06:39") << "the first frame counted before the pause";
}

TEST_F(Countdown, EnablingItAgainDoesNotRestartIt) {
    load(kTask2);
    run(1);
    timer().set_enabled(false);
    timer().set_enabled(true);
    // Load's frame and the 60 of run take 61/60 of a second off 400, leaving 398.98. A restart
    // would put it back at 400, well outside the tolerance.
    EXPECT_NEAR(timer().timeToCompleteLevel, 399, 0.05);
}

}  // namespace

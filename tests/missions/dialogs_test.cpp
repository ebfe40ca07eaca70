// The in-game dialogs: hiding and showing the controls, the progress a success stores, the
// health and nitro dialogs, game over and the timed time-scale reset.
#include <gtest/gtest.h>

#include "game/missions/GameDialogs_389.h"
#include "game/missions/GlobalScripts.h"
#include "game/missions/TimeController_389.h"
#include "game/missions/startmission_389.h"
#include "tests/missions/fixture.h"

namespace {

using game::GameDialogs_389;
using game::GlobalScripts;
using Strings = std::vector<std::string>;

// The build index of the scene these tests load.
constexpr int kTask2 = 4;

class Dialogs : public missiontest::Game {
protected:
    GameDialogs_389& dialogs() { return comp<GameDialogs_389>("Main Camera"); }
    // The four objects ClearUI and ShowUI handle, in that order.
    std::vector<bool> controls() {
        return {active("InGameCanvas/GameControls"), active("InGameCanvas/btn_Paused"), active("InGameCanvas/timebg"),
                active("RCC_CANVAS")};
    }
};

TEST_F(Dialogs, ShowUIBringsBackAllButTheCarControls) {
    load(kTask2);
    obj("RCC_CANVAS").set_active(true);
    // Calling each of the two twice shows that a repeat changes nothing: they set states and do
    // not toggle them.
    for (int twice = 0; twice < 2; ++twice) dialogs().ClearUI();
    EXPECT_EQ(controls(), (std::vector<bool>{false, false, false, false}));
    for (int twice = 0; twice < 2; ++twice) dialogs().ShowUI();
    EXPECT_EQ(controls(), (std::vector<bool>{true, true, true, false}));
}

// A 0 in a "before" column leaves that key unwritten.
struct ProgressRow {
    int level;
    int tank1, tank2, level_open;           // stored before
    int want_tank1, want_tank2, want_open;  // stored after
};

TEST_F(Dialogs, SuccessStoresTheProgressOfItsLevel) {
    // In the rows, levels 0 to 4 move "Tank1" and levels 5 to 9 move "Tank2", and only when the
    // stored value is that of the mission just won. Level 3 takes "Tank1" from 4 to 5, and level 8
    // takes "Tank2" from 4 to 5. The fifth mission of each set, level 4 or 9, goes from 4 to 6 and
    // raises "LevelOpen" to at least 2 or 3. Levels -1 and 12 store nothing.
    const ProgressRow rows[] = {
        {0, 1, 1, 1, 2, 1, 1},  // the highest open mission of set 1 opens the next
        {0, 2, 1, 1, 2, 1, 1},  // a replay changes nothing
        {3, 4, 1, 1, 5, 1, 1},
        {4, 4, 1, 1, 6, 1, 2},  // the fifth: 6 from 4 on, and the second city
        {4, 3, 1, 2, 3, 1, 2},  // "LevelOpen" is raised even when "Tank1" is too low
        {4, 0, 0, 0, 0, 0, 2},  // absent keys read as 0
        {5, 5, 1, 2, 5, 2, 2},
        {8, 1, 4, 2, 1, 5, 2},
        {8, 1, 5, 2, 1, 5, 2},
        {9, 1, 4, 2, 1, 6, 3},
        {9, 1, 5, 4, 1, 6, 4},  // "LevelOpen" is never lowered
        {-1, 0, 1, 1, 0, 1, 1},
        {12, 3, 3, 1, 3, 3, 1},
    };
    for (const ProgressRow& r : rows) {
        GlobalScripts::CurrLevelIndex = r.level;
        load(kTask2);
        // Cleared after the load, so neither an earlier row nor anything stored while loading
        // reaches the values under test.
        prefs().clear();
        if (r.tank1) prefs().set_int("Tank1", r.tank1);
        if (r.tank2) prefs().set_int("Tank2", r.tank2);
        if (r.level_open) prefs().set_int("LevelOpen", r.level_open);
        dialogs().Dia_Success();
        EXPECT_EQ(prefs().get_int("Tank1"), r.want_tank1) << "level " << r.level << " Tank1 " << r.tank1;
        EXPECT_EQ(prefs().get_int("Tank2"), r.want_tank2) << "level " << r.level << " Tank2 " << r.tank2;
        EXPECT_EQ(prefs().get_int("LevelOpen"), r.want_open) << "level " << r.level << " LevelOpen " << r.level_open;
    }
}

TEST_F(Dialogs, SuccessWritesItsLinesInOrder) {
    GlobalScripts::CurrLevelIndex = 4;
    load(kTask2);
    // Stored after the load and before the mark, so the lines below come from the success alone.
    prefs().set_int("Tank1", 5);
    prefs().set_int("Tank2", 2);
    prefs().set_int("LevelOpen", 1);
    prefs().set_int("Cash", 70);
    mark();
    dialogs().Dia_Success();
    // Labels and values are joined without a space: "Tank22" is "Tank2" with the stored 2.
    // "LevelOpen" goes from 1 to 2 between the before and after lines, and the last line is the
    // stored "Cash".
    EXPECT_EQ(logs(), (Strings{"level  GamePlay_Success_Level", "Analytics: level_startedGamePlay_Success_Level_4",
                               "Analytics: logLevelStarted:GamePlay_Success_Level:4", "misionsucess", "Tank22",
                               "CurrLevelIndex4", "levelopen1", "levelopenbefore1", "levelopenafter2", "70"}));

    // The settings are kept from the first half, so this success finds "LevelOpen" already at 2
    // and leaves it there.
    GlobalScripts::CurrLevelIndex = 7;
    load(kTask2);
    mark();
    dialogs().Dia_Success();
    const Strings after = logs();
    // Only the last five lines are compared; the list must hold at least that many for the
    // iterator to be valid.
    const Strings tail(after.end() - 5, after.end());
    EXPECT_EQ(tail, (Strings{"CurrLevelIndex7", "levelopen2", "levelopenafter2", "inCurrLevelIndex7", "70"}));
}

TEST_F(Dialogs, HealthAndNitroDialogs) {
    load(kTask2);
    obj("DialogCanvas/DiagetHealth").set_active(true);
    // Hides the controls first, so that seeing them again shows the continue button brought them
    // back.
    dialogs().ClearUI();
    mark();
    click("DialogCanvas/DiagetHealth/btn_Continue");
    EXPECT_FALSE(active("DialogCanvas/DiagetHealth"));
    EXPECT_EQ(controls(), (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(active("InGameCanvas/zoomSprite"));
    EXPECT_EQ(sounds(), Strings{"ButtonClick"});

    obj("DialogCanvas/GetMoreNitros").set_active(true);
    mark();
    click("DialogCanvas/GetMoreNitros/btn_Close");
    EXPECT_FALSE(active("DialogCanvas/GetMoreNitros"));
    EXPECT_EQ(sounds(), (Strings{"ButtonClick", "ButtonClick"})) << "its own click and the resume's";
    EXPECT_FALSE(active("DialogCanvas/failed"));

    // Closing the health dialog loses the mission, unlike closing the nitro dialog above: the
    // failed dialog opens, time stops and the countdown is paused.
    obj("DialogCanvas/DiagetHealth").set_active(true);
    mark();
    click("DialogCanvas/DiagetHealth/btn_Close");
    EXPECT_FALSE(active("DialogCanvas/DiagetHealth"));
    EXPECT_TRUE(active("DialogCanvas/failed"));
    EXPECT_EQ(sounds(), (Strings{"ButtonClick", "LevelFail"}));
    EXPECT_EQ(events(), Strings{"level_started_GamePlay_Fail_Level_0"});
    EXPECT_EQ(engine::time::time_scale(), 0);
    EXPECT_TRUE(game::TimeController_389::isGamePaused);
}

TEST_F(Dialogs, GameOverKeepsTimeRunningAndIsSilent) {
    load(kTask2);
    // Put to the opposite of the expected value, so the check below shows that Dia_GameOver sets
    // it.
    game::startmission_389::again = false;
    mark();
    dialogs().Dia_GameOver();
    EXPECT_TRUE(active("DialogCanvas/gameover"));
    EXPECT_EQ(controls(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(game::startmission_389::again);
    EXPECT_TRUE(game::TimeController_389::isGamePaused);
    // Time goes on here, unlike in the failed dialog; the pause flag alone holds the countdown.
    EXPECT_EQ(engine::time::time_scale(), 1);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(Dialogs, TimeNormilizationShowsTheUIAfterItsDelayUnlessTimeRunsOut) {
    load(kTask2);
    dialogs().ClearUI();
    // Time is stopped, the camera disabled and the controls hidden beforehand, so each of the
    // changes checked below must come from TimeNormilization.
    engine::time::set_time_scale(0);
    comp<engine::Camera>("Main Camera").set_enabled(false);
    mark();
    dialogs().TimeNormilization(1);
    // The time scale is restored by the call itself, before any frame; the camera and the controls
    // are checked once the delay is over.
    EXPECT_EQ(engine::time::time_scale(), 1);
    // The two runs straddle the one-second delay: 54 frames end at 0.9 s, 12 more at 1.1 s.
    run(0.9);
    EXPECT_EQ(logs(), Strings{"Corotuine called"});
    run(0.2);
    EXPECT_EQ(logs(), (Strings{"Corotuine called", "Corotuine Ended"}));
    EXPECT_TRUE(comp<engine::Camera>("Main Camera").enabled());
    EXPECT_EQ(controls(), (std::vector<bool>{true, true, true, false}));

    // Time's up stops the routine: the UI stays hidden.
    dialogs().TimeNormilization(1);
    dialogs().Dia_TimesUp();
    // Time's up leaves the time scale at 0, where a waiting routine would stand still anyway. With
    // time running again for twice the delay, a routine still alive would show the UI.
    engine::time::set_time_scale(1);
    run(2);
    EXPECT_EQ(controls(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(Dialogs, TheTimeRecordedLineCountsUnpausedTime) {
    load(kTask2);
    // With load's frame this makes 151 frames, or 2.52 s, shown as 2 because the fraction is
    // dropped.
    run(2.5);
    EXPECT_EQ(text("DialogCanvas/success/finalTime"), "Time recorded: 2 Sec");
    engine::time::set_time_scale(0);
    run(5);
    EXPECT_EQ(text("DialogCanvas/success/finalTime"), "Time recorded: 2 Sec");
    engine::time::set_time_scale(1);
    // 36 more frames bring the counted time to 187/60, about 3.12 s; the five seconds at time
    // scale 0 added nothing.
    run(0.6);
    EXPECT_EQ(text("DialogCanvas/success/finalTime"), "Time recorded: 3 Sec");
}

}  // namespace

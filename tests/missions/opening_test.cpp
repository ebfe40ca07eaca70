// The gameplay scene's opening, the mission start button and the typed objective.
#include <gtest/gtest.h>

#include "game/missions/Missions.h"
#include "game/missions/Start_game.h"
#include "game/missions/TimeController_389.h"
#include "game/camera/SmoothFollow.h"
#include "tests/missions/fixture.h"

namespace {

using game::Missions;
using Strings = std::vector<std::string>;

class Opening : public missiontest::Game {
protected:
    Missions& missions() { return comp<Missions>("Missions"); }
    std::string objective() { return text("InGameCanvas/MissionObjective"); }
};

TEST_F(Opening, EachGameplaySceneOpensWithItsStatementAndObjective) {
    struct Row {
        int index;
        const char* statement;  // "" where the scene's own (empty) text stays
        const char* objective;
    };
    // The last scene expects an empty statement because statement_for(7) gives null, as checked at
    // the end, and the scene's text is then left alone.
    const Row rows[] = {
        {4, "Go Fight with Gangster", "Destroy and eliminate 2 enemy towers and 3 enemy tanks."},
        {5, "Plant the bomb on the Army Jeep",
         "Destroy and eliminate 3 enemy towers and 2 enemy trucks parked in the enemy base."},
        {6, "Plant the bomb on the Bridge", "Destroy and eliminate 4 warships in the sea."},
        {7, "", "Destroy and eliminate 3 enemy towers, 2 enemy trucks, 2 enemy tanks in the enemy base."},
    };
    for (const Row& r : rows) {
        load(r.index);
        EXPECT_EQ(text("InGameCanvas/Statement"), r.statement) << r.index;
        // Compares the stored text and not the label, which is typed over several seconds and is
        // not complete after load's single frame.
        EXPECT_EQ(missions().mission1, r.objective) << r.index;
        EXPECT_FALSE(active("StartGame")) << r.index;
        EXPECT_FALSE(active("DialogCanvas/btn_Skip")) << r.index;
        EXPECT_FALSE(active("DialogCanvas/DialogMission")) << r.index;
        EXPECT_TRUE(comp<game::TimeController_389>("Main Camera").enabled()) << r.index;
        EXPECT_TRUE(active("InGameCanvas/btn_Paused") && active("InGameCanvas/timebg") &&
                    active("InGameCanvas/GameControls"))
            << r.index;
        auto& follow = comp<game::SmoothFollow>("Main Camera");
        EXPECT_TRUE(follow.enabled());
        // Compares addresses: the camera must follow this very object's transform, not one that
        // merely has the same position.
        EXPECT_EQ(follow.target.get(), &obj("Player/robotleopard/LeopardCam").transform());
        EXPECT_EQ(follow.distance, 9);
        EXPECT_EQ(follow.height, 5);
    }
    // Levels without an objective give null, here 2 and 13, while 12 still has one; a caller has
    // to check before using the text.
    EXPECT_EQ(Missions::objective_for(2), nullptr);
    EXPECT_EQ(Missions::objective_for(13), nullptr);
    EXPECT_STREQ(Missions::objective_for(12),
                 "Destroy and eliminate 2 warships, 3 helicopters, 2 jets, 5 tanks, 3 trucks and 6 riflemen.");
    EXPECT_EQ(game::Start_game::statement_for(7), nullptr);
}

TEST_F(Opening, TheStartButtonStartsTheMissionView) {
    load(4);
    auto& follow = comp<game::SmoothFollow>("Main Camera");
    // The opening leaves the follow behaviour enabled and the dialog closed. Both are reversed
    // here, so the checks show what the click does.
    follow.set_enabled(false);
    obj("DialogCanvas/DialogMission").set_active(true);
    mark();
    click("DialogCanvas/DialogMission/btn_Start");
    EXPECT_FALSE(active("DialogCanvas/DialogMission"));
    EXPECT_TRUE(follow.enabled());
    EXPECT_EQ(follow.target.get(), &obj("Player/robotleopard/LeopardCam").transform());
    // The button sets a much farther view than the opening's distance of 9 and height of 5.
    EXPECT_EQ(follow.distance, 77);
    EXPECT_EQ(follow.height, 28);
    EXPECT_EQ(sounds(), Strings{"ButtonClick"});
}

TEST_F(Opening, TheObjectiveIsTypedOneCharacterPerStepInGameTime) {
    load(4);  // 55 characters: 5.6 s
    const std::string full = missions().mission1;
    // The times and counts below are worked out from this length, so the test stops here if the
    // text changes.
    ASSERT_EQ(full.size(), 55u);
    // At 0.1 s per step, 2.55 s gives 25 characters.
    run(2.55);  // half a step off the step times, so a frame either way does not matter
    EXPECT_EQ(objective(), full.substr(0, 25));
    engine::time::set_time_scale(0);
    run(3);
    EXPECT_EQ(objective(), full.substr(0, 25)) << "halted while time stands still";
    engine::time::set_time_scale(1);
    mark();
    // Brings game time to about 5.55 s: the 55th character came at 5.5 s and the closing step is
    // due at 5.6 s.
    run(3);
    EXPECT_EQ(objective(), full);
    // The flag reads against its name: it is false while characters are being typed and turns true
    // once the closing step has run.
    EXPECT_FALSE(missions().isMissionTyping) << "one more step after the last character";
    run(0.1);
    EXPECT_TRUE(missions().isMissionTyping);
    EXPECT_EQ(missions().l, 55);
    // Counted from the mark, set after 25 characters: the 30 remaining ones and the closing step
    // make 31.
    EXPECT_EQ(sounds().size(), 31u) << "a click per step, the last included";

    // The second text continues from `l`, which is past its 41 characters: one click, nothing typed.
    mark();
    missions().StartMissionMessage();
    run(0.2);
    EXPECT_EQ(objective(), full);
    EXPECT_TRUE(missions().isMissionTyping);
    EXPECT_EQ(sounds(), Strings{"TypeClick"});
}

TEST_F(Opening, ACountLongerThanTheTextStopsTypingWithASceneError) {
    load(4);
    missions().mission1 = "ab";
    // The position is kept between messages, so it must go back to 0 for typing to begin at the
    // first character.
    missions().l = 0;
    comp<engine::Text>("InGameCanvas/MissionObjective").text = "";
    mark();
    // The second argument supplies the count, 4, while the characters come from `mission1`, which
    // has 2; the third step finds none to type.
    missions().StartMissionMessage(0.1f, "abcd");
    // Long enough for ten steps, so a routine still running would have added further errors.
    run(1);
    EXPECT_EQ(objective(), "ab");
    EXPECT_EQ(errors().size(), 1u);
    // The error ends the routine before its closing step, so the flag is never set.
    EXPECT_FALSE(missions().isMissionTyping);
}

}  // namespace

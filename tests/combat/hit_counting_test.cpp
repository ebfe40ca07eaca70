// Hit target, the three lines, the delayed counter update and success, in the game's own scenes.
#include <ostream>

#include "fixture.h"
#include "game/combat/RocketColisionChecker.h"
#include "game/missions/GlobalScripts.h"
#include "game/player/RoboTransformControler.h"

namespace combattest {
namespace {

using game::RoboTransformControler;

struct LevelCase {
    int32_t level;
    const char* scene;  // a scene the mission screens open at that level
    const char* objective;
    const char* level_line;
    const char* counter;
    friend std::ostream& operator<<(std::ostream& os, const LevelCase& c) { return os << "level " << c.level; }
};

class LevelLines : public Game, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelLines, OpenWithTargetLevelAndZeroCount) {
    const LevelCase& c = GetParam();
    game::GlobalScripts::CurrLevelIndex = c.level;
    load(c.scene);
    EXPECT_EQ(comp<engine::Text>("PlayerHUD/StatementText").text, c.objective);
    EXPECT_EQ(comp<engine::Text>("PlayerHUD/LevelText").text, c.level_line);
    EXPECT_EQ(comp<engine::Text>("PlayerHUD/TotalCarsText").text, c.counter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelLines,
    ::testing::Values(LevelCase{0, "Task2_389", "Shoot 10 cars", "Level 1", "0/10"},
                      LevelCase{2, "Task2_389", "Shoot 20 cars", "Level 3", "0/20"},
                      // Level 5 starts the second set: the same target as level 2.
                      LevelCase{5, "The City 1", "Shoot 20 cars", "Level 6", "0/20"},
                      LevelCase{9, "The City 1", "Shoot 40 cars", "Level 10", "0/40"},
                      // The third set continues the progression: 30 and five more each level.
                      LevelCase{10, "The City 3", "Shoot 30 cars", "Level 11", "0/30"},
                      LevelCase{12, "The City 3", "Shoot 40 cars", "Level 13", "0/40"},
                      LevelCase{15, "The City 3", "Shoot 55 cars", "Level 16", "0/55"}));

// Every scene holds at least as many traffic cars as the largest target of the levels it serves
// (the next-level button reaches up to level 8 from the first three scenes).
TEST_F(Game, EachSceneHasEnoughCarsForItsLevels) {
    const std::vector<std::pair<const char*, int>> scenes = {
        {"Task2_389", 35}, {"The City 1", 40}, {"The City 2", 35}, {"The City 3", 55}};
    for (const auto& [scene, needed] : scenes) {
        load(scene);
        EXPECT_GE(static_cast<int>(engine::find_objects_with_tag("TrafficCar").size()), needed) << scene;
    }
}

class Mission : public Game {
protected:
    Mission() {
        game::GlobalScripts::CurrLevelIndex = 0;
        load("Task2_389");
    }
    RoboTransformControler& controller() { return comp<RoboTransformControler>("controls"); }
    void destroy_cars(int n) {
        auto cars = engine::find_objects_with_tag("TrafficCar");
        for (int i = 0; i < n; ++i) comp<game::RocketColisionChecker>("controls").show_damgaecar(cars.at(i));
    }
    bool success_shown() { return obj("DialogCanvas/success").active_self(); }
    std::string counter() { return comp<engine::Text>("PlayerHUD/TotalCarsText").text; }
};

TEST_F(Mission, TenthCarEndsTheMissionAtTheNextUpdateNotAtTheHit) {
    controller().onfirewithweaponsystem();
    seconds(1);
    destroy_cars(10);
    EXPECT_EQ(RoboTransformControler::carshitcount, 10);
    EXPECT_EQ(counter(), "0/10");
    EXPECT_FALSE(success_shown());
    seconds(5 - 1.0 / 60);
    EXPECT_FALSE(success_shown());
    frames(1);
    EXPECT_EQ(counter(), "10/10");
    EXPECT_TRUE(success_shown());
    EXPECT_EQ(engine::time::time_scale(), 0);
}

TEST_F(Mission, ACarDestroyedAfterTheLastUpdateWaitsForTheNextFireCall) {
    controller().onfirewithweaponsystem();
    seconds(6);
    EXPECT_EQ(counter(), "0/10");
    destroy_cars(10);
    seconds(10);
    EXPECT_FALSE(success_shown()) << "counted at once, but nothing looks until a fire call's update";
    controller().onfirewithweaponsystem();
    seconds(6);
    EXPECT_TRUE(success_shown());
}

TEST_F(Mission, FiveRocketsInOneSecondGiveFiveUpdatesSixSecondsLater) {
    controller().totalcarhit = 1000;  // no success in the way
    auto& rocket_button = comp<engine::Button>("InGameCanvas/GameControls/WeaponButtons/btn_Rocket");
    ASSERT_TRUE(rocket_button.can_click());
    const double start = now();
    for (int i = 0; i < 5; ++i) {
        rocket_button.click();
        seconds(0.2);
    }
    seconds(2);
    EXPECT_GT(RoboTransformControler::carshitcount, 0) << "rockets hit the avenue's cars ahead";
    // Each update writes the count it finds; a count planted before each update shows it ran.
    for (int i = 0; i < 5; ++i) {
        while (now() + 1e-9 < start + 6 + 0.2 * i - 1.0 / 60) frames(1);
        RoboTransformControler::carshitcount = 100 + i;
        frames(1);
        EXPECT_EQ(counter(), std::to_string(100 + i) + "/1000") << "update " << i;
    }
}

}  // namespace
}  // namespace combattest

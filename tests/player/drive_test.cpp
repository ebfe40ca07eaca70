// The small animation drives: "runspeed" from a three-valued setting, and the wheel turned with
// the motorbike controller's speed.
#include "fixture.h"
#include "game/player/Transformback_Tire.h"
#include "game/player/animationchecker.h"

namespace {

using DriveTest = playertest::EngineTest;

TEST_F(DriveTest, AnimationcheckerSetsRunspeedForZeroOneAndTwoOnly) {
    auto& go = e.create_object("runner");
    auto* anim = go.add_component<engine::Animator>();
    auto* checker = go.add_component<game::animationchecker>();
    struct Row {
        int32_t speed;
        float runspeed;  // after the frame
    } rows[] = {{1, 1}, {3, 1}, {2, -1}, {-1, -1}, {0, 0}, {7, 0}, {1, 1}};
    for (const Row& r : rows) {
        checker->speed = r.speed;
        frames(1);
        EXPECT_EQ(anim->get_float("runspeed"), r.runspeed) << "speed " << r.speed;
    }
}

TEST_F(DriveTest, TheWheelTurnsThreeDegreesPerSecondPerUnitOfSpeed) {
    auto& bike = e.create_object("bike");
    auto* ctl = bike.add_component<game::MotorbikePhysicsController>();
    auto& wheel = e.create_object("wheel", &bike.transform());
    wheel.add_component<game::Transformback_Tire>()->bikeScript = ctl;
    bike.transform().set_euler_angles({0, 90, 0});  // the local x axis, not the world's
    ctl->currentSpeed = 10;
    frames(6);  // 6 x 1/60 x 3 x 10 = 3 degrees
    engine::Vec3 e = wheel.transform().local_euler_angles();
    EXPECT_NEAR(e.x, 3, 1e-3);
    EXPECT_NEAR(engine::delta_angle(0, e.y), 0, 1e-3);
    ctl->currentSpeed = -20;
    frames(3);  // -3 degrees
    EXPECT_NEAR(engine::delta_angle(0, wheel.transform().local_euler_angles().x), 0, 1e-3);
}

}  // namespace

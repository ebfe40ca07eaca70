// The controller over the player rig: the scene checks of its arrays, and the flight steering
// step (1 unit per second along the "controls" object's forward axis, tilt from the stick).
#include "engine/core/scene_loader.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/player/RoboTransformControler.h"
#include "game/player/standins/CarPhysicsController.h"

namespace {

using engine::Vec3;
using game::RoboTransformControler;

TEST(SceneCheck, NamesTheFieldOfEveryBrokenInvariant) {
    const auto problems = engine::check_scenes(std::string(RS_SOURCE_DIR) + "/tests/player/scenes");
    const std::string where = "bad_forms.json: controls: RoboTransformControler: ";
    for (const std::string& want :
         {where + "players: needs the five forms \"robo\", \"car\", \"robotleopard\", \"helicopter\", \"plane\" in "
                  "this order; it has 4 element(s)",
          where + "players: element 2 is \"Robotleopard\"; it must be the form \"robotleopard\"",
          where + "playercams: needs at least 2 element(s); it has 1",
          where + "flyuibtns: needs at least 2 element(s); it has 0",
          where + "playercanvas: needs at least 1 element(s); it has 0"})
        EXPECT_NE(std::find(problems.begin(), problems.end(), want), problems.end()) << want;
    EXPECT_EQ(problems.size(), 5u);  // the rig itself passes
}

TEST(SceneCheck, TheLoaderRefusesTheScene) {
    engine::Engine e(playertest::config());
    try {
        e.load_now("bad_forms");
        FAIL() << "a scene with broken invariants loaded";
    } catch (const engine::SceneLoadError& err) {
        EXPECT_EQ(err.problems.size(), 5u);
    }
}

struct SteeringTest : playertest::RigTest {
    RoboTransformControler& rtc = comp<RoboTransformControler>("controls");
    engine::VirtualJoystick& stick = comp<engine::VirtualJoystick>("playerjoystick");

    // Flying with no flight-controller steps and a joystick that moves nothing, so that only the
    // steering step acts.
    void fly_steering_only() {
        rtc.onflymode(true);
        rtc.off_alltranslate();
        stick.bound = {};
    }
};

TEST_F(SteeringTest, TiltFollowsTheStickAndKeepsTheYaw) {
    auto& form = obj("Player/robotleopard").transform();
    form.set_position({0, 10, 0});
    form.set_local_euler_angles({0, 70, 0});
    fly_steering_only();
    struct Row {
        float h, v;
        float pitch, roll;  // local degrees
    } rows[] = {{0, 0, 0, 0}, {1, 1, -30, -45}, {-1, -1, 30, 45}, {-0.5f, 0.25f, -7.5f, 22.5f}, {0.2f, 0, 0, -9}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.h << ", " << r.v);
        stick.hold(r.h, r.v);
        frames(1);
        Vec3 e = form.local_euler_angles();
        EXPECT_NEAR(engine::delta_angle(r.pitch, e.x), 0, 1e-3);
        EXPECT_NEAR(engine::delta_angle(70, e.y), 0, 1e-3);
        EXPECT_NEAR(engine::delta_angle(r.roll, e.z), 0, 1e-3);
    }
}

TEST_F(SteeringTest, MovesTheFormOneUnitPerSecondAlongTheControlsForward) {
    obj("controls").transform().set_euler_angles({0, 90, 0});  // forward is +x
    auto& form = obj("Player/robotleopard").transform();
    form.set_position({0, 10, 0});
    fly_steering_only();
    const Vec3 start = form.position();
    frames(30);
    const Vec3 moved = form.position() - start;
    EXPECT_NEAR(moved.x, 0.5f, 1e-4);
    EXPECT_NEAR(moved.y, 0, 1e-4);
    EXPECT_NEAR(moved.z, 0, 1e-4);
    EXPECT_NEAR(rtc.moveDirection.x, 1, 1e-5);
    // Not flying: no steering.
    rtc.onflymode(false);
    const Vec3 landed = form.position();
    frames(10);
    EXPECT_EQ(form.position(), landed);
}

TEST_F(SteeringTest, TheCarIsTiltedButNotMoved) {
    rtc.start_transformationto_Obj("car");
    seconds(3.6);
    ASSERT_EQ(rtc.current_obj.get(), &obj("Player/car"));
    fly_steering_only();
    // Clear of the ground and at rest, so that the body has nothing to react to.
    obj("Player/car").transform().set_position({0, 10, 0});
    comp<engine::Rigidbody>("Player/car").set_velocity({});
    frames(5);
    const Vec3 before = obj("Player/car").transform().position();
    stick.hold(0, 1);
    frames(10);
    const Vec3 after = obj("Player/car").transform().position();
    EXPECT_NEAR((after - before).magnitude(), 0, 1e-3);
    EXPECT_NEAR(engine::delta_angle(-30, obj("Player/car").transform().local_euler_angles().x), 0, 1e-3);
}

}  // namespace

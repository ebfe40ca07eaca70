// The follow camera: exact distance behind the target, heading and height eased by their damping
// rates per second, the short way round, never past the wanted values.
#include "fixture.h"
#include "game/player/Lookat.h"
#include "game/camera/SmoothFollow.h"

namespace {

using engine::Vec3;

// Members are initialised in declaration order, so cam must stay above follow, which is added to
// it.
struct FollowTest : playertest::EngineTest {
    engine::GameObject& cam = e.create_object("cam");
    engine::GameObject& target = e.create_object("target");
    game::SmoothFollow& follow = *cam.add_component<game::SmoothFollow>();

    // Damping times frame time is the fraction of the remaining gap closed in a frame: at 1/60 s
    // that is 0.05 for heading and 1/30 for height.
    FollowTest() {
        follow.distance = 10;
        follow.height = 5;
        follow.rotationDamping = 3;
        follow.heightDamping = 2;
    }
    // Angles may come back as 359.5 rather than -0.5, so tests near zero compare them through
    // delta_angle.
    float heading() const { return cam.transform().euler_angles().y; }
    // Horizontal distance between camera and target.
    float flat_distance() const {
        // Height is left out because it is eased separately, while the horizontal distance is
        // exact from the first frame.
        Vec3 d = target.transform().position() - cam.transform().position();
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
};

TEST_F(FollowTest, WithoutTargetTheCameraStaysAndDoesNotTurn) {
    cam.transform().set_position({1, 2, 3});
    cam.transform().set_euler_angles({10, 20, 0});
    frames(5);
    EXPECT_EQ(cam.transform().position(), (Vec3{1, 2, 3}));
    EXPECT_NEAR(heading(), 20, 1e-3);
}

// The wanted height is the target's 10 plus the follow height 5, so the gap is 15 and one frame
// lifts the camera by 0.5.
TEST_F(FollowTest, OneFrameClosesTheDampedFractionOfHeadingAndHeight) {
    follow.target = &target.transform();
    target.transform().set_euler_angles({0, 90, 0});
    target.transform().set_position({0, 10, 0});
    frames(1);
    // From heading 0 and height 0: 3/60 of 90 degrees, 2/60 of 15 units.
    EXPECT_NEAR(heading(), 4.5f, 1e-3);
    EXPECT_NEAR(cam.transform().position().y, 15.f * 2 / 60, 1e-4);
    EXPECT_NEAR(flat_distance(), 10, 1e-4);
    // Straight behind the target along the smoothed heading.
    Vec3 behind = Vec3{0, 0, 0} - engine::Quat::euler(0, 4.5f, 0) * Vec3::forward() * 10;
    // With a heading of 4.5 degrees this is about (-0.785, -9.969) in x and z.
    EXPECT_NEAR(cam.transform().position().x, behind.x, 1e-4);
    EXPECT_NEAR(cam.transform().position().z, behind.z, 1e-4);
}

// Heading 350 lies 10 degrees to the left of 0. Easing the raw numbers instead would turn the
// camera by 17.5 degrees to the right.
TEST_F(FollowTest, TurnsTheShortWayRound) {
    follow.target = &target.transform();
    frames(1);  // settle behind the unturned target
    target.transform().set_euler_angles({0, 350, 0});
    frames(1);
    // -10 degrees closed by 3/60, not +350.
    EXPECT_NEAR(engine::delta_angle(0, heading()), -0.5f, 1e-3);
}

// Without the clamp the first frame would turn 3 x 120 = 360 degrees and climb 2 x 12 = 24 units.
// The second frame shows that the pose holds once reached.
TEST_F(FollowTest, ALongFrameReachesTheWantedPoseWithoutOvershoot) {
    follow.target = &target.transform();
    target.transform().set_euler_angles({0, 120, 0});
    target.transform().set_position({4, 7, -2});
    e.frame(1.0);  // damping x frame time = 3 and 2: both clamp to 1
    EXPECT_NEAR(heading(), 120, 1e-3);
    EXPECT_NEAR(cam.transform().position().y, 12, 1e-4);
    e.frame(1.0);
    EXPECT_NEAR(heading(), 120, 1e-3);
    EXPECT_NEAR(cam.transform().position().y, 12, 1e-4);
}

// The first long frame settles the camera, so a later shift could come only from the new pitch and
// roll; the yaw stays 30.
TEST_F(FollowTest, PitchAndRollOfTheTargetDoNotMoveTheCamera) {
    follow.target = &target.transform();
    target.transform().set_euler_angles({0, 30, 0});
    e.frame(1.0);
    Vec3 level = cam.transform().position();
    target.transform().set_euler_angles({25, 30, -40});
    e.frame(1.0);
    EXPECT_NEAR(cam.transform().position().x, level.x, 1e-3);
    EXPECT_NEAR(cam.transform().position().y, level.y, 1e-3);
    EXPECT_NEAR(cam.transform().position().z, level.z, 1e-3);
}

// The camera ends at (0, 5, 10), above and behind the target, so the dot product reaches 1 only if
// it also pitches down.
TEST_F(FollowTest, LooksAtTheTargetAndDoesNothingWhileDisabled) {
    follow.target = &target.transform();
    target.transform().set_position({0, 0, 20});
    e.frame(1.0);
    Vec3 to_target = (target.transform().position() - cam.transform().position()).normalized();
    Vec3 fwd = cam.transform().forward();
    EXPECT_NEAR(engine::dot(fwd, to_target), 1, 1e-4);

    // The target jumps far away while the component is off, so an update that still ran would show
    // at once.
    follow.set_enabled(false);
    Vec3 before = cam.transform().position();
    target.transform().set_position({50, 50, 50});
    frames(3);
    EXPECT_EQ(cam.transform().position(), before);
}

// No frame runs here: the operations write the three fields directly. The first two rows share
// distance and height, so only the target tells them apart.
TEST_F(FollowTest, CameraPointOperationsSetTargetDistanceAndHeight) {
    auto& p0 = e.create_object("p0");
    auto& p1 = e.create_object("p1");
    auto& truck = e.create_object("truck");
    follow.playercam = &p0.transform();
    follow.playercam1 = &p1.transform();
    follow.truck_camrotation = &truck.transform();
    struct Row {
        void (*op)(game::SmoothFollow&);
        engine::GameObject* target;
        float distance, height;
    };
    const Row rows[] = {{[](game::SmoothFollow& f) { f.player_cams(); }, &p0, 9, 3},
                        {[](game::SmoothFollow& f) { f.player_cams1(); }, &p1, 9, 3},
                        {[](game::SmoothFollow& f) { f.Truck_Cam_rotation(); }, &truck, 13, 3}};
    for (const Row& r : rows) {
        r.op(follow);
        EXPECT_EQ(follow.target.get(), &r.target->transform());
        EXPECT_EQ(follow.distance, r.distance);
        EXPECT_EQ(follow.height, r.height);
    }
}

// The eye stands at the origin and the target on +x, which is a yaw of 90 degrees from the default
// +z forward.
TEST_F(FollowTest, LookatTurnsItsObjectTowardsThePlayer) {
    auto& eye = e.create_object("eye");
    auto* look = eye.add_component<game::Lookat>();
    look->player = &target;
    target.transform().set_position({10, 0, 0});
    frames(1);
    EXPECT_NEAR(eye.transform().euler_angles().y, 90, 1e-3);
}

}  // namespace

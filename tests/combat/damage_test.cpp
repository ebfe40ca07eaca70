// The damage component, the hit checker's counting and the wreck sequence, in the arena.
#include <ostream>

#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/combat/DamageReceiver.h"
#include "game/combat/Destroy.h"
#include "game/combat/RocketColisionChecker.h"
#include "game/combat/Rocketbombing.h"
#include "game/player/RoboTransformControler.h"

namespace combattest {
namespace {

using game::DamageReceiver;
using game::RoboTransformControler;

struct DamageCase {
    const char* why;
    int32_t start_hit_points;  // 100 is a freshly enabled car
    std::vector<int32_t> hits;
    int32_t hit_points_after;
    int32_t counted;
    bool active_after;
    size_t sounds;
    friend std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.why; }
};

// Arena already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class ApplyDamage : public Arena, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ApplyDamage, CountsOneDeathPerEnabling) {
    const DamageCase& c = GetParam();
    auto& car = comp<DamageReceiver>("Cars/Car1");
    car.hitPoints = c.start_hit_points;
    mark();
    // The direct call lets hits arrive even after the death has made the car inactive. For {100,
    // 30, 30}, the first takes 100 to 0, sounds and counts; the second takes it to -30 with a
    // sound but no count; the third finds it below 0 and does nothing.
    for (int32_t amount : c.hits) car.ApplyDamage(amount);
    EXPECT_EQ(car.hitPoints, c.hit_points_after) << c.why;
    EXPECT_EQ(RoboTransformControler::carshitcount, c.counted) << c.why;
    EXPECT_EQ(obj("Cars/Car1").active_self(), c.active_after) << c.why;
    EXPECT_EQ(count(engine::JournalKind::Sound, "Hit"), c.sounds) << c.why;
    // errors() takes no account of the mark, so this also covers the loading of the arena.
    EXPECT_TRUE(errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplyDamage,
    ::testing::Values(DamageCase{"one hit of 100 kills and counts a fresh car", 100, {100}, 0, 1, false, 1},
                      DamageCase{"one hit of 50 leaves it alive", 100, {50}, 50, 0, true, 1},
                      DamageCase{"two of 50 are needed", 100, {50, 50}, 0, 1, false, 2},
                      DamageCase{"at 0 after the death a hit only sounds and goes below 0", 100, {100, 30}, -30, 1,
                                 false, 2},
                      DamageCase{"below 0 further hits do nothing", 100, {100, 30, 30}, -30, 1, false, 2},
                      DamageCase{"negative hit points ignore damage and play no sound", -5, {10}, -5, 0, true, 0},
                      DamageCase{"five hits of the default 20 kill", 100, {20, 20, 20, 20, 20}, 0, 1, false, 5}));

TEST_F(Arena, EnablingAgainRestoresHitPointsAndRearms) {
    auto& car = comp<DamageReceiver>("Cars/Car1");
    car.ApplyDamage(100);
    // The death left the car inactive at 0. Enabling it has to restore both hit points and armed,
    // or the second hit of 100 would sound without raising the count to 2.
    obj("Cars/Car1").set_active(true);
    EXPECT_EQ(car.hitPoints, 100);
    EXPECT_TRUE(car.armed);
    car.ApplyDamage(100);
    EXPECT_EQ(RoboTransformControler::carshitcount, 2);
}

TEST_F(Arena, WithoutAControlsObjectADeathIsALoggedSceneError) {
    // The object keeps its name and loses only its tag, which is enough to make the lookup fail.
    // The count stays 0 because the kill stops before raising it.
    obj("controls").tag = "Untagged";
    auto& car = comp<DamageReceiver>("Cars/Car1");
    e.guarded(&car, "ApplyDamage", [&] { car.ApplyDamage(100); });
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("controls"), std::string::npos);
    EXPECT_EQ(RoboTransformControler::carshitcount, 0);
}

TEST_F(Arena, WreckFliesInThirteenPiecesGoneTwoSecondsLater) {
    engine::GameObject& car = obj("Cars/Car1");
    car.transform().set_euler_angles({0, 90, 0});
    // The impulse of the root, drawn x, y, z; the other pieces draw from the seeded generator.
    engine::random::queue({5, 2, -3});
    // This must be the first code to draw after the queueing, because an earlier draw would use up
    // the values meant for the root.
    comp<game::RocketColisionChecker>("controls").show_damgaecar(&car);

    EXPECT_FALSE(car.active_self());
    EXPECT_EQ(RoboTransformControler::carshitcount, 1);
    ASSERT_EQ(spawned("Boom").size(), 1u);
    EXPECT_EQ(spawned("Boom")[0]->transform().position(), (engine::Vec3{0, 0, 20}));
    EXPECT_EQ(spawned("Boom")[0]->transform().rotation(), engine::Quat::identity());

    std::vector<engine::GameObject*> flying;
    // spawned returns every object of the copy, 14 here. The inactive child has no Rigidbody, so
    // the filter leaves 13.
    for (engine::GameObject* piece : spawned("Wreck"))
        if (piece->get_component<engine::Rigidbody>()) flying.push_back(piece);
    ASSERT_EQ(flying.size(), 13u) << "the root, eleven children and one grandchild; not the inactive child";
    for (engine::GameObject* piece : flying) EXPECT_EQ(piece->transform().parent(), nullptr) << piece->name;
    // Relies on for_each_object visiting the root before its pieces.
    engine::GameObject& root = *flying[0];
    EXPECT_EQ(root.name, "Wreck");
    EXPECT_NEAR(root.transform().euler_angles().y, 90, 1e-3);
    // Read before another frame runs, so gravity has not changed it yet. The yaw of 90 does not
    // turn the queued values, which shows that they apply in world axes.
    const engine::Vec3 v = root.get_component<engine::Rigidbody>()->velocity();
    EXPECT_NEAR(v.x, 5, 1e-4);
    EXPECT_NEAR(v.y, 2, 1e-4);
    EXPECT_NEAR(v.z, -3, 1e-4);
    // Pieces keep their place in the world when detached: local x -0.45 under a yaw of 90 is world z +0.45.
    EXPECT_NEAR(obj("Piece0").transform().position().z, 20.45f, 1e-4);

    // 119 frames of 1/60 s stay just short of 2 s, and the next one reaches it. The 14 includes
    // the inactive child, which has to go as well.
    frames(119);
    EXPECT_EQ(spawned("Wreck").size(), 14u);
    frames(1);
    EXPECT_TRUE(spawned("Wreck").empty());
}

TEST_F(Arena, RocketCountsACarByItsRealContactOnce) {
    auto& rockets = comp<game::Rocketbombing>("Player/robo/rocketnozzle");
    mark();
    rockets.onfirerocket();
    EXPECT_EQ(count(engine::JournalKind::Sound, "RocketLaunch"), 1u);
    ASSERT_EQ(spawned("Rocket").size(), 1u);
    engine::GameObject& rocket = *spawned("Rocket")[0];
    EXPECT_NEAR(rocket.get_component<engine::Rigidbody>()->velocity().z, 30, 1e-4);
    // At 30 units a second a car at z 20 is reached within about 0.67 s, so one second covers the
    // flight.
    seconds(1);
    EXPECT_FALSE(obj("Cars/Car1").active_self());
    EXPECT_TRUE(obj("Cars/Car2").active_self());
    EXPECT_EQ(RoboTransformControler::carshitcount, 1);

    // Contacts that reach the checker after the car is gone, in the same dispatch or later.
    engine::Collision again;
    again.other = &obj("Cars/Car1");
    e.send_collision(rocket, again, false);
    engine::physics::inject_collision(rocket, obj("Cars/Car1"));
    EXPECT_EQ(RoboTransformControler::carshitcount, 1);
    // spawned counts live objects, so 1 means that the first Boom is still there and the late
    // contacts added none.
    EXPECT_EQ(spawned("Boom").size(), 1u);
}

TEST_F(Arena, OnlyTrafficCarsAreCountedByContact) {
    engine::GameObject& rocket = engine::instantiate(templ("Rocket"), {0, 1, 0}, engine::Quat::identity());
    engine::GameObject& wall = spawn("Wall", {0, 1, 1});
    engine::physics::inject_collision(rocket, wall);
    EXPECT_EQ(RoboTransformControler::carshitcount, 0);
    // The same pair meets again with only the tag changed, so the tag is read at each contact. The
    // wall has no DamageReceiver and is counted all the same.
    wall.tag = "TrafficCar";
    engine::physics::inject_collision(rocket, wall);
    EXPECT_EQ(RoboTransformControler::carshitcount, 1);
    EXPECT_FALSE(wall.active_self());
}

TEST_F(Arena, DestroyTargetDiesOnceFromTwoBulletsInOneStep) {
    engine::GameObject& target = spawn("Target", {10, 0, 0});
    target.add_component<DamageReceiver>();
    target.add_component<game::Destroy>();
    engine::GameObject& stone = spawn("Stone");
    engine::GameObject& b1 = spawn("Bullet");
    engine::GameObject& b2 = spawn("Bullet");
    b1.tag = b2.tag = "Bullet";
    engine::physics::inject_trigger(target, stone);
    EXPECT_TRUE(target.active_self()) << "only a Bullet kills it";
    engine::Collision first, second;
    first.other = &b1;
    second.other = &b2;
    // No frame runs between the two contacts, so the second meets a target that the first has just
    // made inactive, and it must add neither a count nor a Boom.
    e.send_collision(target, first, true);
    e.send_collision(target, second, true);
    EXPECT_FALSE(target.active_self());
    EXPECT_EQ(RoboTransformControler::carshitcount, 1);
    EXPECT_EQ(spawned("Boom").size(), 1u);
}

}  // namespace
}  // namespace combattest

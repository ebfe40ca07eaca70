// Projectile flight, impact rules and blasts, and the missile's seeking and burst, in the arena.
#include <ostream>

#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/combat/Damage.h"
#include "game/combat/DamageReceiver.h"
#include "game/combat/MoverBullet.h"
#include "game/combat/MoverMissile.h"
#include "game/player/RoboTransformControler.h"

namespace combattest {
namespace {

using game::Damage;
using game::DamageReceiver;
using game::MoverBullet;
using game::MoverMissile;

class Projectiles : public Arena {
protected:
    // A copy of a projectile template at `at`, facing along `forward`.
    engine::GameObject& shoot(const char* name, engine::Vec3 at, engine::Vec3 forward) {
        return engine::instantiate(templ(name), at, engine::Quat::look_rotation(forward));
    }
    int32_t hit_points(const char* path) { return comp<DamageReceiver>(path).hitPoints; }
};

// Speed grows by 10 per second from 60, so after one second it is 70 and the distance is the
// average 65 times 1 s. The body lags the mover by one physics step, 10 x 0.02 = 0.2.
TEST_F(Projectiles, ABulletDrivenByItsMoverFliesStraightAndAcceleratesToItsLimit) {
    engine::GameObject& b = shoot("Shot", {0, 30, 0}, {1, 0, 0});
    auto& mover = *b.get_component<MoverBullet>();
    mover.Speed = 60;
    mover.SpeedMult = 10;
    seconds(1);
    EXPECT_NEAR(mover.Speed, 70, 0.25f);
    EXPECT_NEAR(b.get_component<engine::Rigidbody>()->velocity().x, mover.Speed - 0.2f, 0.25f);
    EXPECT_NEAR(b.transform().position().y, 30, 1e-3);
    EXPECT_NEAR(b.transform().position().x, 65, 1.5f);
    // This brings the flight to three seconds, the last moment at which the bullet still exists
    // and mover may be read.
    seconds(2);
    // It grows while below the limit, so the last step may pass it by one increment.
    EXPECT_GE(mover.Speed, 80);
    EXPECT_LE(mover.Speed, 80 + 10 * 0.02f + 1e-4f);
}

// The starting speed already equals the limit of 80, so no step adds to it and the comparison can
// be exact.
TEST_F(Projectiles, WithTheDefaultsABulletKeepsEighty) {
    engine::GameObject& b = shoot("Shot", {0, 30, 0}, {0, 0, -1});
    seconds(0.5);
    EXPECT_EQ(b.get_component<MoverBullet>()->Speed, 80);
    EXPECT_NEAR(b.get_component<engine::Rigidbody>()->velocity().z, -80, 1e-3);
}

TEST_F(Projectiles, APhysicsDrivenBulletOnlyTurnsAlongItsVelocity) {
    // The bullet starts facing +z, at right angles to its velocity. The dot product below
    // therefore begins at 0 and reaches 1 only if the mover turns it.
    engine::GameObject& b = shoot("Shot", {0, 30, 0}, {0, 0, 1});
    auto& mover = *b.get_component<MoverBullet>();
    mover.RigidbodyProjectile = true;
    auto& body = *b.get_component<engine::Rigidbody>();
    body.set_use_gravity(true);
    body.set_velocity({10, 0, 0});
    seconds(0.5);
    const engine::Vec3 v = body.velocity();
    EXPECT_NEAR(v.x, 10, 1e-3) << "the mover does not drive it";
    EXPECT_LT(v.y, -3) << "gravity does";
    const engine::Vec3 f = b.transform().forward(), want = v.normalized();
    EXPECT_NEAR(dot(f, want), 1, 1e-2);
}

// Times count from the copy's start, in the frame after it was made.
TEST_F(Projectiles, ABulletIsDestroyedAfterItsLifetime) {
    engine::GameObject& b = shoot("Shot", {0, 30, 0}, {0, 1, 0});
    // The Ref turns false once the object is destroyed, whereas the plain reference b would
    // dangle.
    const engine::Ref<engine::GameObject> ref(&b);
    seconds(3);
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(Projectiles, AHitDamagesTheCarShowsTheEffectAndSwitchesTheBulletOff) {
    // The effect is set on the template before the copy is made, so the copy carries it.
    templ("Shot").get_component<Damage>()->Effect = &templ("Boom");
    engine::GameObject& b = shoot("Shot", {0, 1, 10}, {0, 0, 1});
    mark();
    seconds(0.5);
    // A car starts with 100 hit points and this round takes 20. At speed 80 the 10 units to the
    // car take about an eighth of a second, so half a second is ample.
    EXPECT_EQ(hit_points("Cars/Car1"), 80);
    EXPECT_FALSE(b.active_self());
    EXPECT_EQ(count(engine::JournalKind::Log, "hitiactive-Car1"), 1u);
    EXPECT_EQ(count(engine::JournalKind::Log, "Collision :Shot"), 1u);
    ASSERT_EQ(spawned("Boom").size(), 1u);
    seconds(3);
    EXPECT_TRUE(spawned("Boom").empty()) << "the effect goes 3 s later";
}

// The bullet starts at the centre of the shooter's 3-unit box, so it touches the shooter from the
// beginning. Owner is set before the first frame, which lets it pass through and reach Car1
// behind.
TEST_F(Projectiles, TheShooterIsNeverHitByItsOwnProjectiles) {
    engine::GameObject& shooter = spawn("Shooter", {0, 1, 10});
    shooter.add_component<engine::BoxCollider>()->size = {3, 3, 3};
    shooter.add_component<DamageReceiver>();
    engine::GameObject& b = shoot("Shot", {0, 1, 10}, {0, 0, 1});
    b.get_component<Damage>()->Owner = &shooter;
    seconds(0.5);
    EXPECT_EQ(comp<DamageReceiver>("Shooter").hitPoints, 100);
    EXPECT_EQ(hit_points("Cars/Car1"), 80) << "it flew on through its shooter to the car";
}

struct TagCase {
    const char* tag;
    // True if the contact costs hit points and switches the bullet off; false if it leaves both as
    // they were.
    bool acts;
    friend std::ostream& operator<<(std::ostream& os, const TagCase& c) { return os << c.tag; }
};

class ImpactTags : public Projectiles, public ::testing::WithParamInterface<TagCase> {};

TEST_P(ImpactTags, ParticlesAndTheProjectilesOwnTagAreIgnored) {
    engine::GameObject& other = spawn("Other", {0, 50, 0});
    other.tag = GetParam().tag;
    other.add_component<DamageReceiver>();
    engine::GameObject& b = shoot("Shot", {0, 50, -1}, {0, 0, 1});
    frames(1);
    // Other is given no collider and hangs high above the arena, so this injected contact is what
    // brings the two together. The frame before it lets the new bullet start.
    engine::physics::inject_collision(b, other);
    EXPECT_EQ(other.get_component<DamageReceiver>()->hitPoints, GetParam().acts ? 80 : 100) << GetParam().tag;
    EXPECT_EQ(b.active_self(), !GetParam().acts) << GetParam().tag;
}

INSTANTIATE_TEST_SUITE_P(Table, ImpactTags,
                         ::testing::Values(TagCase{"Particle", false}, TagCase{"Bullet", false},
                                           TagCase{"TrafficCar", true}, TagCase{"Untagged", true}));

// The car loses 20 twice, 100 - 20 - 20 = 60. The crate stands 3 to the side of the flight line,
// so its speed comes from the blast, and Car3, about 30 away, is far outside the radius of 6. Car2
// is switched off to leave one car on the line.
TEST_F(Projectiles, AnExplosiveHitDamagesTheCarTwiceAndPushesBodiesInTheBlast) {
    obj("Cars/Car2").set_active(false);
    engine::GameObject& crate = spawn("Crate", {3, 0.5f, 17});
    crate.add_component<engine::BoxCollider>();
    auto* crate_body = crate.add_component<engine::Rigidbody>();
    engine::GameObject& b = shoot("Shot", {0, 1, 10}, {0, 0, 1});
    auto& damage = *b.get_component<Damage>();
    damage.Explosive = true;
    damage.ExplosionRadius = 6;
    seconds(0.5);
    EXPECT_EQ(hit_points("Cars/Car1"), 60) << "once for the hit, once in the blast";
    EXPECT_GT(crate_body->velocity().magnitude(), 1);
    EXPECT_EQ(hit_points("Cars/Car3"), 100) << "out of the radius";
}

TEST_F(Projectiles, ATimedRoundActsAfterItsTimeWhateverItTouches) {
    engine::GameObject& b = shoot("Shot", {30, 1, 12}, {0, 0, 1});
    auto& damage = *b.get_component<Damage>();
    damage.HitedActive = false;
    damage.TimeActive = 1.5f;
    damage.Explosive = true;
    damage.ExplosionRadius = 5;
    // The qualification is needed: inside class Damage the plain name Damage means the class
    // itself and hides the field of the base.
    damage.DamageBase::Damage = 100;
    b.get_component<MoverBullet>()->Speed = 0;
    // With the limit at zero as well, the mover cannot speed the round up again, and it stays
    // where it is put.
    b.get_component<MoverBullet>()->SpeedMax = 0;
    seconds(1);
    engine::physics::inject_collision(b, obj("Cars/Car3"));
    EXPECT_TRUE(b.active_self()) << "a timed round ignores contacts";
    // At z 12 the round was 8 from Car3, outside the radius of 5. At z 17 it is 3 away, so the
    // blast reaches the car, and 100 damage takes all its hit points at once.
    b.transform().set_position({30, 1, 17});
    seconds(0.5);
    EXPECT_TRUE(b.active_self());
    EXPECT_EQ(hit_points("Cars/Car3"), 100);
    // The 1.5 s have passed exactly, and the round acts in the frame after that.
    frames(1);
    EXPECT_FALSE(b.active_self());
    EXPECT_FALSE(obj("Cars/Car3").active_self()) << "the blast killed it";
    EXPECT_EQ(game::RoboTransformControler::carshitcount, 1);
}

class Missiles : public Projectiles {
protected:
    // Without noise the flight is repeatable; a test that wants jitter sets it again on the copy.
    engine::GameObject& launch(engine::Vec3 at, engine::Vec3 forward) {
        engine::GameObject& m = shoot("Missile", at, forward);
        auto& mover = *m.get_component<MoverMissile>();
        mover.Noise = {0, 0, 0};
        return m;
    }
};

TEST_F(Missiles, SeekingStartsOnTheFortySecondFrame) {
    engine::GameObject& m = launch({0, 1, 0}, {0, 0, 1});
    auto& mover = *m.get_component<MoverMissile>();
    mover.Seeker = true;
    mover.TargetTag = {"TrafficCar"};
    // timetorock counts frames, so after 41 of them it reads 41 and the missile still has no
    // target. The search comes with the next frame.
    frames(41);
    EXPECT_EQ(mover.timetorock, 41);
    EXPECT_FALSE(mover.Target);
    frames(1);
    EXPECT_EQ(mover.Target.get(), &obj("Cars/Car1")) << "the nearest in the cone";
    EXPECT_TRUE(mover.locked);
}

TEST_F(Missiles, ATargetOutOfTheConeIsDroppedAndSoughtAgain) {
    engine::GameObject& m = launch({0, 1, 0}, {0, 0, 1});
    auto& mover = *m.get_component<MoverMissile>();
    mover.Seeker = true;
    mover.TargetTag = {"TrafficCar"};
    mover.Damping = 0;  // keep it pointing ahead
    // With Car3 gone and Car1 moved behind the missile, Car2 is the one car left to find.
    obj("Cars/Car3").set_active(false);
    frames(42);
    ASSERT_EQ(mover.Target.get(), &obj("Cars/Car1"));
    obj("Cars/Car1").transform().set_position({0, 1, -30});
    frames(1);
    EXPECT_FALSE(mover.Target);
    EXPECT_FALSE(mover.locked);
    // Dropping and seeking take separate frames, but the 41 frames of delay from the launch are
    // not repeated.
    frames(1);
    EXPECT_EQ(mover.Target.get(), &obj("Cars/Car2"));
}

TEST_F(Missiles, ItTurnsTowardItsTarget) {
    engine::GameObject& m = launch({0, 1, 0}, {0, 0, 1});
    auto& mover = *m.get_component<MoverMissile>();
    mover.Target = &obj("Cars/Car3");  // at (30, 0, 20)
    // No cosine is below -1, so the target is not dropped for lying far to the side while the
    // missile turns. It starts with forward x at 0, and 0.5 means about 30 degrees of turn.
    mover.TargetLockDirection = -1;
    seconds(1);
    EXPECT_GT(m.transform().forward().x, 0.5f);
}

TEST_F(Missiles, BurstsAtFourAndAHalfSecondsAndIsGoneAtFive) {
    engine::GameObject& m = launch({0, 100, 0}, {0, 1, 0});
    const engine::Ref<engine::GameObject> ref(&m);
    seconds(4.5);
    EXPECT_TRUE(m.active_self());
    EXPECT_TRUE(spawned("Boom").empty());
    frames(1);
    EXPECT_FALSE(m.active_self());
    EXPECT_EQ(spawned("Boom").size(), 1u);
    // 4.5 s, one frame and this stretch add up to exactly 5 s. Until then the burst missile is
    // switched off but still exists, which is why m could be read above; one frame later it is
    // gone.
    seconds(0.5 - 1.0 / 60);
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(Missiles, FliesAtSpeedTimesTheStepWithJitter) {
    engine::GameObject& m = launch({0, 100, 0}, {0, 0, 1});
    auto& mover = *m.get_component<MoverMissile>();
    mover.Noise = {2, 0, 0};
    mover.Speed = 1000;
    mover.SpeedMax = 1000;
    // Each physics step draws three numbers, for x, y and z. Three sets are more than 0.03 s of
    // steps of 0.02 can use. The jitter goes into the velocity as drawn, 1.5, without being scaled
    // by the step.
    engine::random::queue({1.5, 0, 0, 1.5, 0, 0, 1.5, 0, 0});
    seconds(0.03);
    const engine::Vec3 v = m.get_component<engine::Rigidbody>()->velocity();
    EXPECT_NEAR(v.z, 20, 1e-3) << "1000 x 0.02";
    EXPECT_NEAR(v.x, 1.5, 1e-3);
}

}  // namespace
}  // namespace combattest

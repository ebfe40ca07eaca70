// The world objects' reactions and the self-contained world behaviours, in the arena.
#include <ostream>

#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/combat/CharterScript.h"
#include "game/combat/ExampleClass.h"
#include "game/combat/ForceCollision.h"
#include "game/combat/MultiResGameObject.h"
#include "game/combat/MyExplosion.h"
#include "game/combat/NewBehaviourScript.h"
#include "game/combat/ParticleCollision.h"
#include "game/combat/PlayerHealth.h"
#include "game/combat/Women.h"

namespace combattest {
namespace {

using Direction = game::MyExplosion::forceDirections;

// Puts small scenes into the arena and compares what the behaviours do with numbers worked out by
// hand. A test builds its objects through the fixtures' helpers, sets the components' public
// fields before the next frame runs, then advances time and reads back velocities, transforms,
// counters or journal lines. Contacts and particle hits are injected, so those tests need no
// objects that really meet. Since a ball weighs 1 kg, a force acting for one fixed step shows up
// as a velocity of force x 0.02, so 100 gives 2. Tables of cases drive the falloff, blocker and
// aspect checks.
class World : public Arena {
protected:
    // A ball of 1 kg without gravity, so only the pushes change its velocity.
    engine::Rigidbody& ball(const std::string& name, engine::Vec3 at, float radius = 0.5f) {
        engine::GameObject& go = spawn(name, at);
        go.add_component<engine::SphereCollider>()->radius = radius;
        auto* body = go.add_component<engine::Rigidbody>();
        body->set_use_gravity(false);
        return *body;
    }
    // Long enough for one fixed step to apply a force (which acts during one step of 0.02 s).
    void step() { seconds(0.05); }
};

// A blast added enabled schedules itself with its delay of 0: it goes off in this frame's delayed
// calls, and its forces act in the next fixed step.
class Blast : public World {
protected:
    game::MyExplosion& blast(Direction d, float push = 100) {
        engine::GameObject& go = spawn("Blast", {0, 10, 0});
        // The fields can be filled in after adding the component because the blast only goes off
        // in the next frame's delayed calls. For the same reason a test may still change the
        // returned blast, as long as no frame has run.
        auto* b = go.add_component<game::MyExplosion>();
        b->Radius = 10;
        b->pushForce = push;
        b->DetectLayer = engine::physics::kAllLayers;
        b->forceDirection = d;
        return *b;
    }
};

struct FalloffCase {
    const char* why;
    engine::Vec3 at;    // the ball's pivot; the blast sits at (0, 10, 0) with radius 10
    float radius;       // of the ball's collider
    engine::Vec3 velocity;  // after one step: push x 0.02 / 1 kg
    friend std::ostream& operator<<(std::ostream& os, const FalloffCase& c) { return os << c.why; }
};

class Falloff : public Blast, public ::testing::WithParamInterface<FalloffCase> {};

// The ball must exist before the step, since the blast looks for bodies once. Each axis is
// compared separately, so a push of the right size in a wrong direction fails as well.
TEST_P(Falloff, PushFallsOffWithThePivotsDistance) {
    const FalloffCase& c = GetParam();
    engine::Rigidbody& body = ball("Ball", c.at, c.radius);
    blast(Direction::Forward);
    step();
    const engine::Vec3 v = body.velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-3) << c.why;
    EXPECT_NEAR(v.y, c.velocity.y, 1e-3) << c.why;
    EXPECT_NEAR(v.z, c.velocity.z, 1e-3) << c.why;
}

// The third pivot is sqrt(50) = 7.071 away, which leaves 0.29289 of the push, or 0.58578, all of
// it along z and none along y. In the last case the pivot is 11 away while the collider of radius
// 2 reaches in to 9: the body is found, the factor becomes 1 - 1.1 = -0.1, and the velocity is
// -0.2, back toward the blast.
INSTANTIATE_TEST_SUITE_P(
    Table, Falloff,
    ::testing::Values(
        // The blast cannot turn toward a pivot at its own centre and pushes along its forward axis.
        FalloffCase{"at the centre: the whole push", {0, 10, 0}, 0.5f, {0, 0, 2}},
        FalloffCase{"half way: half the push, horizontally toward it", {5, 10, 0}, 0.5f, {1, 0, 0}},
        FalloffCase{"above the centre: the push stays horizontal", {0, 15, 5}, 0.5f, {0, 0, 0.58578f}},
        FalloffCase{"at the radius: nothing", {0, 10, 10}, 0.5f, {0, 0, 0}},
        FalloffCase{"beyond the radius, reaching in: pulled toward it", {0, 10, 11}, 2, {0, 0, -0.2f}}));

// The wall stands well inside the radius, so it is the lack of a Rigidbody that makes the blast
// skip it. An unchanged rotation shows that the skip comes before the turn toward the target. One
// frame is enough, as the delayed calls run in it.
TEST_F(Blast, AColliderWithoutABodyIsIgnoredAndTheBlastDoesNotTurn) {
    spawn("Wall", {5, 10, 0}).add_component<engine::BoxCollider>();
    auto& b = blast(Direction::Forward);
    frames(1);
    EXPECT_EQ(b.transform().rotation(), engine::Quat::identity());
}

// Two balls on opposite sides, both 5 away, get the same half push of 1 upward. The sideways check
// shows that this direction adds no component toward the ball.
TEST_F(Blast, UpPushesEveryBodyAlongTheBlastsUpAxisWhateverSide) {
    engine::Rigidbody& east = ball("East", {5, 10, 0});
    engine::Rigidbody& west = ball("West", {-5, 10, 0});
    blast(Direction::Up);
    step();
    EXPECT_NEAR(east.velocity().y, 1, 1e-3);
    EXPECT_NEAR(west.velocity().y, 1, 1e-3);
    EXPECT_NEAR(east.velocity().x, 0, 1e-3);
}

// The same ball meets two blasts in turn. Forward leaves it kinematic, so the force has no effect.
// Forward_Up clears the flag before pushing, and at half the radius gives 1 along the horizontal
// direction and half of that, 0.5, upward.
TEST_F(Blast, ForwardUpWakesKinematicBodiesTheOthersStayKinematic) {
    engine::Rigidbody& body = ball("Ball", {5, 10, 0});
    body.set_is_kinematic(true);
    blast(Direction::Forward);
    step();
    EXPECT_TRUE(body.is_kinematic());
    EXPECT_EQ(body.velocity(), engine::Vec3::zero());

    blast(Direction::Forward_Up);
    step();
    EXPECT_FALSE(body.is_kinematic());
    EXPECT_NEAR(body.velocity().x, 1, 1e-3);
    EXPECT_NEAR(body.velocity().y, 0.5f, 1e-3);
}

TEST_F(Blast, EveryPushedBodyGetsASpinAndLayersOutsideTheMaskAreLeftAlone) {
    engine::Rigidbody& spun = ball("Spun", {5, 10, 0});
    engine::Rigidbody& other = ball("OtherLayer", {-5, 10, 0});
    // DetectLayer is a bit mask: a body on layer 8 needs bit 8 set, which the mask of 1 below
    // lacks. Both balls are equally far from the blast, so only the layer separates them.
    other.game_object().layer = 8;
    auto& b = blast(Direction::Forward);
    b.DetectLayer = 1;  // layer 0 only
    step();
    // Only the presence of a spin is checked, with no expected axis or amount.
    EXPECT_GT(spun.angular_velocity().magnitude(), 0);
    EXPECT_EQ(other.velocity(), engine::Vec3::zero());
}

TEST_F(Blast, BlastsOncePerEnablingAfterItsDelay) {
    engine::Rigidbody& body = ball("Ball", {5, 10, 0});
    engine::GameObject& go = spawn("Blast", {0, 10, 0});
    // The object is inactive while the component is added, so the blast is scheduled by the
    // activation below, once ExplosionDelay is set. Added to an active object, it would be
    // scheduled at once with the delay of 0.
    go.set_active(false);
    auto* b = go.add_component<game::MyExplosion>();
    b->Radius = 10;
    b->pushForce = 100;
    // As a bit mask, -1 has every bit set and so takes in every layer.
    b->DetectLayer = -1;
    b->ExplosionDelay = 1;
    go.set_active(true);
    // 0.9 s stays short of the delay of 1 s, and the next 0.2 s carries the clock past it to 1.1
    // s.
    seconds(0.9);
    EXPECT_EQ(body.velocity(), engine::Vec3::zero());
    seconds(0.2);
    EXPECT_NEAR(body.velocity().x, 1, 1e-3);
    seconds(2);
    EXPECT_NEAR(body.velocity().x, 1, 1e-3) << "no second blast";
    // The ball has been drifting since the first blast. Stopping it and putting it back 5 away
    // makes the second blast give the same velocity of 1; without this the distance and the sum of
    // both pushes would change the result.
    body.set_velocity({});
    body.transform().set_position({5, 10, 0});
    go.set_active(false);
    go.set_active(true);
    seconds(1.1);
    EXPECT_NEAR(body.velocity().x, 1, 1e-3) << "enabling again blasts again";
}

// Expected velocities follow from the applied forces: 100 x 0.02 = 2 for the collision script and
// 200 x 0.02 = 4 for the trigger script. The stone and the car differ in their tag, which decides
// about the log line but not about the push. The jumper's second contact adds another 2, giving 4.
TEST_F(World, ContactPushesAndTheirLogLines) {
    engine::Rigidbody& jumper = ball("Jumper", {0, 50, 0});
    jumper.game_object().add_component<game::NewBehaviourScript>()->AppliedForce = 100;
    engine::Rigidbody& trigger = ball("Trigger", {10, 50, 0});
    trigger.game_object().add_component<game::ForceCollision>()->AppliedForce = 200;
    engine::GameObject& stone = spawn("Stone");
    engine::GameObject& car = spawn("Car");
    car.tag = "TrafficCar";
    frames(1);
    mark();
    engine::physics::inject_collision(jumper.game_object(), stone);
    engine::physics::inject_trigger(trigger.game_object(), stone);
    step();
    EXPECT_NEAR(jumper.velocity().y, 2, 1e-3) << "pushes itself whatever touched it";
    EXPECT_NEAR(trigger.velocity().y, 4, 1e-3);
    EXPECT_EQ(count(engine::JournalKind::Log, "Collision"), 0u);
    engine::physics::inject_collision(jumper.game_object(), car);
    engine::physics::inject_trigger(trigger.game_object(), car);
    step();
    EXPECT_EQ(count(engine::JournalKind::Log, "Collision"), 2u) << "a traffic car only adds the line";
    EXPECT_NEAR(jumper.velocity().y, 4, 1e-3);
}

// Rock and bullet are struck in the same way and differ in name, yet only the bullet gains 100 x
// 0.02 = 2 upward. Both hits write the log line, hence a count of 2.
TEST_F(World, TheFigureThrowsOnlyAStrikingBulletUpward) {
    engine::GameObject& figure = spawn("Figure", {0, 50, 0});
    figure.add_component<game::Women>()->forceApplied = 100;
    engine::Rigidbody& bullet = ball("Bullet", {0, 60, 0});
    engine::Rigidbody& rock = ball("Rock", {0, 70, 0});
    mark();
    engine::physics::inject_collision(figure, rock.game_object());
    step();
    EXPECT_EQ(rock.velocity(), engine::Vec3::zero());
    engine::physics::inject_collision(figure, bullet.game_object());
    step();
    EXPECT_NEAR(bullet.velocity().y, 2, 1e-3);
    EXPECT_EQ(count(engine::JournalKind::Log, "Collision!"), 2u);
}

// The ball is 4 away but gets a push of 5, so the direction is normalised and the distance does
// not scale it. For two objects at one place the difference is the zero vector, which has no
// direction and gives no push.
TEST_F(World, ParticleHitsPushTheOtherPartyAwayWithALengthOfFive) {
    engine::GameObject& fountain = spawn("Fountain", {0, 50, 0});
    fountain.add_component<game::ParticleCollision>();
    engine::Rigidbody& ball_hit = ball("Hit", {0, 50, 4});
    engine::Rigidbody& same_place = ball("Same", {0, 50, 0});
    engine::physics::inject_particle(fountain, ball_hit.game_object());
    engine::physics::inject_particle(fountain, same_place.game_object());
    step();
    EXPECT_NEAR(ball_hit.velocity().z, 0.1f, 1e-4) << "5 x 0.02 along the direction away";
    EXPECT_EQ(same_place.velocity(), engine::Vec3::zero()) << "no direction, no push";
}

// One fixed step adds 10 x 0.02 = 0.2, so the tolerance of 0.25 allows for one step more or less
// within the second.
TEST_F(World, ThrustPushesForwardEveryStepAndZeroThrustNothing) {
    engine::Rigidbody& idle = ball("Idle", {0, 50, 0});
    idle.game_object().add_component<game::ExampleClass>();
    engine::Rigidbody& pushed = ball("Pushed", {10, 50, 0});
    pushed.game_object().add_component<game::ExampleClass>()->thrust = 10;
    seconds(1);
    EXPECT_EQ(idle.velocity(), engine::Vec3::zero());
    EXPECT_NEAR(pushed.velocity().z, 10, 0.25f) << "10 N on 1 kg for about a second";
}

// The bar shows 50 / 100 = 0.5 although maxHealth is 50, so the divisor is fixed and not the
// maximum. The second object keeps maxHealth at 0 and has no bar assigned. It dies in the first
// frame, and the five frames after that must add neither a second effect nor a second sound.
TEST_F(World, HealthBarDividesByOneHundredAndTheDeathEffectPlaysOnce) {
    engine::GameObject& bar = spawn("Bar");
    auto* fill = bar.add_component<engine::Image>();
    engine::GameObject& half = spawn("Half");
    auto* h = half.add_component<game::PlayerHealth>();
    h->maxHealth = 50;
    h->healthProgress = fill;
    engine::GameObject& dead = spawn("Dead", {1, 2, 3});
    auto* d = dead.add_component<game::PlayerHealth>();
    d->deathSound = std::make_shared<engine::AudioClip>("Death");
    d->particles = &templ("Boom");
    dead.add_component<engine::AudioSource>();
    mark();
    frames(1);
    EXPECT_FLOAT_EQ(fill->fill_amount, 0.5f);
    EXPECT_FALSE(h->playerDead);
    ASSERT_EQ(spawned("Boom").size(), 1u) << "maxHealth 0 dies in its first frame";
    EXPECT_EQ(spawned("Boom")[0]->transform().position(), (engine::Vec3{1, 2, 3}));
    EXPECT_TRUE(d->playerDead);
    EXPECT_FALSE(d->explode);
    frames(5);
    EXPECT_EQ(spawned("Boom").size(), 1u);
    EXPECT_EQ(count(engine::JournalKind::Sound, "Death"), 1u);
}

class Walker : public World {
protected:
    // Waypoints become children of the path in the order given, and the walker takes its targets
    // from that path during its first frame. The figure starts at (0, 100, 0), so distances to the
    // first waypoint are counted from there.
    game::CharterScript& walker(std::vector<engine::Vec3> waypoints, float speed) {
        engine::GameObject& path = spawn("Path");
        for (size_t i = 0; i < waypoints.size(); ++i)
            spawn("WP" + std::to_string(i), waypoints[i]).transform().set_parent(&path.transform());
        engine::GameObject& figure = spawn("Figure", {0, 100, 0});
        auto* w = figure.add_component<game::CharterScript>();
        w->pathsGiven = &path;
        w->speed = speed;
        return *w;
    }
};

TEST_F(Walker, WalksTheWaypointsInOrderAndLoopsForEver) {
    auto& w = walker({{0, 100, 1}, {1, 100, 1}, {1, 100, 0}}, 60);
    // Holds the counter only when it changes, so frames spent walking or finishing the path add no
    // entry. The nine expected values are three rounds over the three waypoints.
    std::vector<int32_t> seen{w.counter};
    for (int i = 0; i < 12; ++i) {
        frames(1);
        if (seen.empty() || seen.back() != w.counter) seen.push_back(w.counter);
        if (i == 0) {
            EXPECT_EQ(w.Targets.size(), 3u);
        }
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    // It keeps upright, facing the waypoint on its own height.
    EXPECT_NEAR(w.transform().forward().y, 0, 1e-4);
}

// Reaching the last waypoint takes two frames to handle: the first sets isComplete and leaves the
// counter at 1, the next sets the counter to 0 and clears the flag.
TEST_F(Walker, MarksThePathCompleteAtTheLastWaypointThenHeadsBack) {
    auto& w = walker({{0, 100, 0.5f}, {0, 100, 1}}, 30);
    frames(1);
    EXPECT_EQ(w.counter, 1);
    frames(1);
    EXPECT_EQ(w.counter, 1);
    EXPECT_TRUE(w.isComplete);
    frames(1);
    EXPECT_EQ(w.counter, 0);
    EXPECT_FALSE(w.isComplete);
}

// After the first frame the walker is near 0.5 and the second waypoint is only 0.05 further,
// already within reach. It still waits for the next frame, so the counter advances by one per
// frame and skips none.
TEST_F(Walker, WaypointsCloserThanATenthArePassedInConsecutiveFrames) {
    auto& w = walker({{0, 100, 0.5f}, {0, 100, 0.55f}, {0, 100, 5}}, 30);
    frames(1);
    EXPECT_EQ(w.counter, 1);
    frames(1);
    EXPECT_EQ(w.counter, 2);
}

struct BlockerCase {
    float distance;
    const char* name;
    bool walks;
    friend std::ostream& operator<<(std::ostream& os, const BlockerCase& c) {
        return os << c.name << " at " << c.distance;
    }
};

class Blocker : public Walker, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(Blocker, WaitsInFrontOfThatOneObjectWithinSixUnits) {
    auto& w = walker({{0, 100, 50}}, 6);
    engine::GameObject& thing = spawn(GetParam().name, {0, 100, GetParam().distance});
    thing.add_component<engine::BoxCollider>();
    frames(1);  // the walker starts facing the way it goes
    // Taken after the first frame, so whatever the walker covered in that frame does not count as
    // walking on. The waypoint at 50 is too far away to be reached during the test.
    const float z = w.transform().position().z;
    frames(10);
    EXPECT_EQ(w.transform().position().z > z + 0.5f, GetParam().walks) << GetParam().name << " at "
                                                                       << GetParam().distance;
}

INSTANTIATE_TEST_SUITE_P(Table, Blocker,
                         ::testing::Values(BlockerCase{5.5f, "pasted__polySurface1", false},
                                           BlockerCase{7.5f, "pasted__polySurface1", true},
                                           BlockerCase{5.5f, "Lamp", true}));

// The flag is set directly, with no car in the scene. The exact comparison with the start position
// means that not even the first frame may move the figure.
TEST_F(Walker, StandsStillWhileCollidingWithThePoliceCar) {
    auto& w = walker({{0, 100, 50}}, 6);
    w.isCollideWithPoliceCar = true;
    frames(10);
    EXPECT_EQ(w.transform().position(), (engine::Vec3{0, 100, 0}));
}

// The factor is the screen's aspect divided by the default one of 1280 / 720. For 1440 x 720 that
// is 2 / 1.7778 = 1.125, so the panel's x of 2 becomes 2.25; 2560 x 1440 has the same aspect and
// gives 1.
struct AspectCase {
    int w, h;
    float factor;
    friend std::ostream& operator<<(std::ostream& os, const AspectCase& c) { return os << c.w << "x" << c.h; }
};

class Aspect : public World, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(Aspect, ScalesAndMovesTheHorizontalAxisOnly) {
    engine::gui::set_screen_size(GetParam().w, GetParam().h);
    engine::GameObject& go = spawn("Panel", {2, 3, 4});
    go.transform().set_local_scale({2, 5, 7});
    auto* m = go.add_component<game::MultiResGameObject>();
    m->DefaultScreenWidth = 1280;
    m->DefaultScreenHeight = 720;
    m->MultiresScale = true;
    m->MultiresPosition = true;
    frames(1);
    EXPECT_FLOAT_EQ(go.transform().local_scale().x, 2 * GetParam().factor);
    EXPECT_FLOAT_EQ(go.transform().local_position().x, 2 * GetParam().factor);
    EXPECT_EQ(go.transform().local_scale().y, 5);
    EXPECT_EQ(go.transform().local_position().z, 4);
}

INSTANTIATE_TEST_SUITE_P(Table, Aspect,
                         ::testing::Values(AspectCase{2560, 1440, 1}, AspectCase{1440, 720, 1.125f},
                                           AspectCase{1280, 720, 1}));

// The view is 10 units high, as the expected y scale of 5 on a sprite 2 units high shows. Its
// width is 10 x 1920 / 1080 = 17.7778, and divided by the sprite's 4 units that gives 4.44444. The
// old scale of 3 is replaced and not multiplied, and z becomes 1.
TEST_F(World, ABackgroundIsStretchedOverTheOrthographicView) {
    engine::gui::set_screen_size(1920, 1080);
    engine::GameObject& cam = spawn("Main Camera");
    cam.tag = "MainCamera";
    cam.add_component<engine::Camera>();
    engine::GameObject& bg = spawn("Background");
    bg.transform().set_local_scale({3, 3, 3});
    auto tex = std::make_shared<engine::Texture>("bg", 400, 200);
    bg.add_component<engine::SpriteRenderer>()->sprite =
        std::make_shared<engine::Sprite>("bg", tex, engine::Rect{0, 0, 400, 200});  // 4 x 2 units
    bg.add_component<game::MultiResGameObject>()->isBackground = true;
    frames(1);
    const engine::Vec3 s = bg.transform().local_scale();
    EXPECT_NEAR(s.x, 4.44444f, 1e-4);
    EXPECT_NEAR(s.y, 5, 1e-5);
    EXPECT_EQ(s.z, 1);
}

// With no sprite there is no size to divide by, so the scale must stay at 3 and no error may be
// logged.
TEST_F(World, ABackgroundWithoutASpriteRendererIsLeftAlone) {
    engine::GameObject& go = spawn("Plain");
    go.transform().set_local_scale({3, 3, 3});
    go.add_component<game::MultiResGameObject>()->isBackground = true;
    frames(1);
    EXPECT_EQ(go.transform().local_scale(), (engine::Vec3{3, 3, 3}));
    EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace combattest

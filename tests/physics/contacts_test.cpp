// Contacts: collision begins and trigger entered, once per new pair, to both objects and their
// bodies' objects; ignored pairs and layers; changes made by callbacks; particles; injection.
#include "engine/media/media.h"
#include "tests/physics/physics_fixture.h"
#include <limits>

namespace physics_test {
namespace {

TEST_F(PhysicsTest, RestingContactBeginsOnceAndAgainAfterSeparating) {
    GameObject& g = ground();
    GameObject& b = box("Crate", {0, 2, 0}, Vec3::one(), true);
    ContactProbe& on_ground = probe(g);
    ContactProbe& on_crate = probe(b);
    run(3);
    ASSERT_EQ(on_crate.count(Heard::Collision), 1);
    ASSERT_EQ(on_ground.count(Heard::Collision), 1);
    const Heard& h = on_crate.heard[0];
    EXPECT_EQ(h.other, "Ground");
    EXPECT_EQ(h.other_body, "");
    EXPECT_NEAR(h.point.y, 0, 0.05f);
    // The ground as seen from the falling crate comes up at the crate's speed, and the other way round.
    EXPECT_GT(h.relative_velocity.y, 4);  // about 5.4 after a drop of 1.5
    EXPECT_NEAR(on_ground.heard[0].relative_velocity.y, -h.relative_velocity.y, 1e-4f);
    EXPECT_EQ(on_ground.heard[0].other_body, "Crate");
    // Lifted by code and dropped again: a new contact.
    b.transform().set_position({0, 2, 0});
    run(2);
    EXPECT_EQ(on_crate.count(Heard::Collision), 2);
    EXPECT_EQ(on_ground.count(Heard::Collision), 2);
    EXPECT_EQ(on_crate.count(Heard::Trigger), 0);
}

TEST_F(PhysicsTest, TriggerReportsEntryOnceToBothSidesAndLetsBodiesThrough) {
    GameObject& zone = box("Zone", {0, 0, 0}, {4, 1, 4});
    zone.get_component<BoxCollider>()->is_trigger = true;
    // The ball's collider sits on a child of its body: the body's object hears of it too.
    GameObject& body = object("Body", {0, 3, 0});
    body.add_component<Rigidbody>();
    GameObject& shell = object("Shell", {0, 0, 0}, &body.transform());
    shell.add_component<SphereCollider>();
    ContactProbe& on_zone = probe(zone);
    ContactProbe& on_body = probe(body);
    ContactProbe& on_shell = probe(shell);
    run(2);
    EXPECT_LT(body.transform().position().y, -3);  // fell through
    ASSERT_EQ(on_zone.count(Heard::Trigger), 1);
    EXPECT_EQ(on_zone.heard[0].other, "Shell");
    EXPECT_EQ(on_zone.heard[0].other_body, "Body");
    EXPECT_EQ(on_shell.count(Heard::Trigger), 1);
    ASSERT_EQ(on_body.count(Heard::Trigger), 1);
    EXPECT_EQ(on_body.heard[0].other, "Zone");
    EXPECT_EQ(on_zone.count(Heard::Collision) + on_body.count(Heard::Collision), 0);
}

TEST_F(PhysicsTest, ContactNamesTheChildColliderOfACompoundBody) {
    GameObject& zone = box("Zone", {0, 0, 5}, {2, 2, 2});
    zone.get_component<BoxCollider>()->is_trigger = true;
    GameObject& body = object("Body", {-5, 0, 0});
    auto* rb = body.add_component<Rigidbody>();
    rb->set_use_gravity(false);
    rb->set_velocity({5, 0, 0});
    object("Head", {0, 0, 0}, &body.transform()).add_component<SphereCollider>();
    object("Tail", {0, 0, 5}, &body.transform()).add_component<SphereCollider>();  // passes the zone
    ContactProbe& on_zone = probe(zone);
    run(2);
    ASSERT_EQ(on_zone.count(Heard::Trigger), 1);
    EXPECT_EQ(on_zone.heard[0].other, "Tail");
    EXPECT_EQ(on_zone.heard[0].other_body, "Body");
}

TEST_F(PhysicsTest, ContactReachesAnObjectOnceEvenWhenItIsAlsoTheBody) {
    ground();
    GameObject& b = ball("Ball", {0, 1, 0});
    ContactProbe& p = probe(b);
    run(2);
    EXPECT_EQ(p.count(Heard::Collision), 1);
}

TEST_F(PhysicsTest, IgnoredPairPassesThroughAndUnignoredPairMeets) {
    struct Case {
        const char* why;
        bool child_collider;  // the body's collider on a child makes its shape a compound
    } cases[] = {{"single shape", false}, {"compound body", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameObject& g = ground();
        GameObject& body = object("Body", {0, 1, 0});
        body.add_component<Rigidbody>();
        GameObject& holder = c.child_collider ? object("Shell", {0, 0, 0}, &body.transform()) : body;
        auto* shell = holder.add_component<SphereCollider>();
        ContactProbe& p = probe(g);
        physics::ignore_collision(*shell, *g.get_component<BoxCollider>());
        run(1);
        EXPECT_LT(body.transform().position().y, -2);
        EXPECT_EQ(p.count(Heard::Collision), 0);
        // Un-ignored, the same pair meets again: bring the ball back above the ground.
        physics::ignore_collision(*shell, *g.get_component<BoxCollider>(), false);
        body.transform().set_position({0, 1, 0});
        body.get_component<Rigidbody>()->set_velocity({});
        run(1);
        EXPECT_NEAR(body.transform().position().y, 0.5f, 0.05f);
        EXPECT_EQ(p.count(Heard::Collision), 1);
        engine_->destroy(g);
        engine_->destroy(body);
        step();
    }
}

TEST_F(PhysicsTest, LayerMatrixKeepsLayersApart) {
    GameObject& g = ground();
    g.layer = 8;
    GameObject& b = ball("Ball", {0, 1, 0});
    b.layer = 9;
    physics::set_layer_collision(9, 8, false);
    EXPECT_FALSE(physics::layers_collide(8, 9));
    EXPECT_TRUE(physics::layers_collide(8, 8));
    run(1);
    EXPECT_LT(b.transform().position().y, -2);
    EXPECT_THROW(physics::set_layer_collision(32, 0, true), std::out_of_range);
    // A layer changed by code counts from the next step.
    b.transform().set_position({0, 1, 0});
    b.get_component<Rigidbody>()->set_velocity({});
    b.layer = 8;
    run(1);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, CallbacksMayDeactivateOrDestroyWhatTheyTouch) {
    // Two rockets hit one car in the same step; the first to be told deactivates the car, so the
    // second contact is dropped: the car is counted once.
    GameObject& car = box("Car", {0, 0, 0}, {4, 1, 1});
    car.tag = "TrafficCar";
    GameObject& r1 = ball("Rocket1", {-1, 2, 0}, 0.25f);
    GameObject& r2 = ball("Rocket2", {1, 2, 0}, 0.25f);
    ContactProbe& p1 = probe(r1);
    ContactProbe& p2 = probe(r2);
    p1.deactivate_other = p2.deactivate_other = true;
    // A third body deactivates itself on contact; its partner still hears of it.
    GameObject& floor = box("Floor", {10, 0, 0}, {2, 1, 2});
    GameObject& bullet = ball("Bullet", {10, 2, 0}, 0.25f);
    probe(bullet).deactivate_self = true;
    ContactProbe& on_floor = probe(floor);
    run(1.5);
    EXPECT_FALSE(car.active_self());
    EXPECT_EQ(p1.count(Heard::Collision) + p2.count(Heard::Collision), 1);
    EXPECT_FALSE(bullet.active_self());
    EXPECT_EQ(on_floor.count(Heard::Collision), 1);
    // Destroying in a callback is deferred to the end of the frame; the world lets go of it.
    GameObject& doomed = ball("Doomed", {10, 2, 0}, 0.25f);
    ContactProbe& pd = probe(doomed);
    run(1);
    EXPECT_EQ(pd.count(Heard::Collision), 1);
    engine_->destroy(doomed);
    engine_->destroy(floor);
    run(0.5);
    EXPECT_EQ(engine_->escaped_errors(), 0u);
}

TEST_F(PhysicsTest, ReEnabledColliderBeginsAgainWhileStillTouching) {
    GameObject& g = ground();
    GameObject& b = ball("Ball", {0, 1, 0});
    ContactProbe& p = probe(g);
    run(1.5);
    ASSERT_EQ(p.count(Heard::Collision), 1);
    auto* sphere = b.get_component<SphereCollider>();
    sphere->set_enabled(false);
    sphere->set_enabled(true);
    run(0.1);
    EXPECT_EQ(p.count(Heard::Collision), 2);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ParticlesReportWhatTheyHitToBothSides) {
    GameObject& wall = box("Wall", {0, 0, 5}, {4, 4, 1});
    ContactProbe& on_wall = probe(wall);
    GameObject& emitter = object("Emitter", {0, 0, 0});
    emitter.add_component<BoxCollider>();  // its own collider is not in the particles' way
    auto* ps = emitter.add_component<ParticleSystem>();
    ps->collisions = true;
    ps->rate = 20;
    ps->start_speed = 10;
    ps->start_lifetime = 2;
    ContactProbe& on_emitter = probe(emitter);
    run(1);
    // Each step with hits reports one event per pair, however many particles hit.
    ASSERT_GT(on_wall.count(Heard::Particle), 5);
    ASSERT_EQ(on_wall.count(Heard::Particle), on_emitter.count(Heard::Particle));
    EXPECT_EQ(on_emitter.heard[0].other, "Wall");
    EXPECT_EQ(on_wall.heard[0].other, "Emitter");
    // Particles are taken where they hit: none flies on past the wall's face at z = 4.5 (further
    // than the steps lag behind the frame).
    for (auto& p : ps->particles()) EXPECT_LT(p.position.z, 4.5f + 10 * Time::kFixedDelta);
    // Without collisions they pass through.
    ps->collisions = false;
    int before = on_wall.count(Heard::Particle);
    run(1);
    EXPECT_EQ(on_wall.count(Heard::Particle), before);
}

// A system's particles are cast together each step; each still meets only what is in its own way.
TEST_F(PhysicsTest, ParticlesOfOneSystemEachMeetWhatIsInTheirOwnWay) {
    ContactProbe& north = probe(box("North", {0, 0, 5}, {4, 4, 1}));
    ContactProbe& east = probe(box("East", {5, 0, 0}, {1, 4, 4}));
    ContactProbe& west = probe(box("West", {-8, 0, 0}, {1, 4, 4}));
    ContactProbe& behind = probe(box("BehindNorth", {0, 0, 7}, {4, 4, 1}));
    GameObject& emitter = object("Emitter", {0, 0, 0});
    auto* ps = emitter.add_component<ParticleSystem>();
    ps->stop();  // only the four below
    ps->collisions = true;
    ps->start_lifetime = 3;
    ps->emit(4);
    ASSERT_EQ(ps->particles().size(), 4u);
    const Vec3 velocities[] = {{0, 0, 10}, {10, 0, 0}, {-10, 0, 0}, {0, 10, 0}};
    for (size_t i = 0; i < 4; ++i) ps->particles()[i].velocity = velocities[i];
    run(1.5);
    EXPECT_EQ(north.count(Heard::Particle), 1);
    EXPECT_EQ(east.count(Heard::Particle), 1);
    EXPECT_EQ(west.count(Heard::Particle), 1);
    EXPECT_EQ(behind.count(Heard::Particle), 0);
    ASSERT_EQ(ps->particles().size(), 1u);  // the one going up met nothing
    EXPECT_GT(ps->particles()[0].velocity.y, 0);
}

TEST_F(PhysicsTest, InjectedContactsGoThroughTheSameDelivery) {
    GameObject& body = object("Body", {0, 0, 0});
    body.add_component<Rigidbody>()->set_use_gravity(false);
    GameObject& part = object("Part", {0, 0, 0}, &body.transform());
    part.add_component<BoxCollider>();
    GameObject& other = box("Other", {5, 0, 0});
    ContactProbe& on_body = probe(body);
    ContactProbe& on_part = probe(part);
    ContactProbe& on_other = probe(other);
    physics::inject_collision(part, other);
    physics::inject_trigger(other, part);
    physics::inject_particle(other, part);
    physics::inject_collision_2d(part, other);
    EXPECT_EQ(on_part.count(Heard::Collision), 1);
    EXPECT_EQ(on_body.count(Heard::Collision), 1);
    ASSERT_EQ(on_other.count(Heard::Collision), 1);
    EXPECT_EQ(on_other.heard[0].other_body, "Body");
    EXPECT_EQ(on_part.count(Heard::Trigger) + on_body.count(Heard::Trigger) + on_other.count(Heard::Trigger), 3);
    EXPECT_EQ(on_part.count(Heard::Particle) + on_other.count(Heard::Particle), 2);
    EXPECT_EQ(on_part.count(Heard::Collision2D) + on_other.count(Heard::Collision2D), 2);
    // Nothing is sent when either side is inactive.
    other.set_active(false);
    size_t heard = on_part.heard.size() + on_body.heard.size();
    physics::inject_collision(part, other);
    physics::inject_trigger(part, other);
    physics::inject_particle(part, other);
    physics::inject_collision_2d(part, other);
    EXPECT_EQ(on_part.heard.size() + on_body.heard.size(), heard);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {

// A scene's rate is capped and a value that is not a rate emits nothing; live particles are capped
// too, so neither a huge rate nor a long lifetime can exhaust memory.
TEST_F(PhysicsTest, ParticleRatesAndCountsAreCapped) {
    const struct {
        float rate, lifetime;
        size_t at_most, at_least;
    } cases[] = {
        {1e9f, 10, ParticleSystem::kMaxParticles, ParticleSystem::kMaxParticles},  // capped at once
        {std::numeric_limits<float>::infinity(), 10, ParticleSystem::kMaxParticles, ParticleSystem::kMaxParticles},
        {std::numeric_limits<float>::quiet_NaN(), 10, 0, 0},
        {-50, 10, 0, 0},
        {20, 1e9f, 40, 30},  // an ordinary rate is untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        GameObject& emitter = object("Emitter", {0, 0, 0});
        auto* ps = emitter.add_component<ParticleSystem>();
        ps->rate = c.rate;
        ps->start_lifetime = c.lifetime;
        ps->start_speed = 0;
        run(2);
        EXPECT_LE(ps->particles().size(), c.at_most);
        EXPECT_GE(ps->particles().size(), c.at_least);
        ps->emit(std::numeric_limits<int>::max());
        EXPECT_LE(ps->particles().size(), static_cast<size_t>(ParticleSystem::kMaxParticles));
        engine::destroy(&emitter);
        run(0.1);
    }
}

}  // namespace physics_test

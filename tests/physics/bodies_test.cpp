// Rigid bodies: gravity, kinematic bodies, forces in each mode, the explosion force, bodies added
// at run time, waking what was asleep, the boxes of kinematic bodies the step keeps, and bodies
// described by a scene file.
#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>

#include "engine/core/reflect.h"
#include "engine/physics/world.h"
#include "tests/physics/physics_fixture.h"

namespace physics_test {

RS_REFLECT(ContactProbe) {}

namespace {

// Where each object stands, as floats to compare bit for bit between two plays.
void add_poses(std::vector<float>& out, const std::vector<GameObject*>& objects) {
    for (const GameObject* o : objects) {
        const Vec3 p = o->transform().position();
        const Quat q = o->transform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
}

size_t floats_that_differ(const std::vector<float>& a, const std::vector<float>& b) {
    size_t differ = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) differ += a[i] != b[i];
    return differ;
}

// A transform's watchers keep the order they came in as they come and go, the first kept in the
// watch itself and the next of the others taking its place when it goes.
TEST(TransformWatchers, KeepTheirOrderAsTheyComeAndGo) {
    int records[4] = {0, 1, 2, 3};
    struct Case {
        const char* why;
        std::vector<int> add, remove, left;
    } cases[] = {
        {"none", {}, {}, {}},
        {"one", {0}, {}, {0}},
        {"the first goes", {0, 1, 2}, {0}, {1, 2}},
        {"one in the middle goes", {0, 1, 2, 3}, {2}, {0, 1, 3}},
        {"all go, the first last", {0, 1}, {1, 0}, {}},
        {"one not there", {0, 1}, {3}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        physics::detail::Watchers<int> w;
        for (int i : c.add) w.add(&records[i]);
        for (int i : c.remove) w.remove(&records[i]);
        std::vector<int> left;
        w.each([&](int& r) { left.push_back(r); });
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(w.empty(), c.left.empty());
    }
}

TEST_F(PhysicsTest, GravityMovesOnlyDynamicBodiesThatUseIt) {
    struct Case {
        const char* why;
        bool use_gravity, kinematic;
        float y_after_1s;
    } cases[] = {
        // 50 steps of semi-implicit Euler: 9.81 × 0.02² × (50 × 51 / 2) = 5.003 below the start.
        {"falls", true, false, -5.003f},
        {"gravity off floats", false, false, 0},
        {"kinematic ignores gravity", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameObject& b = ball(c.why, {0, 0, 0});
        auto* rb = b.get_component<Rigidbody>();
        rb->set_use_gravity(c.use_gravity);
        rb->set_is_kinematic(c.kinematic);
        run(1);
        EXPECT_NEAR(b.transform().position().y, c.y_after_1s, 0.01f);
        EXPECT_NEAR(rb->velocity().y, c.y_after_1s == 0 ? 0 : -9.81f, 0.01f);
        engine_->destroy(b);
        step();
    }
}

TEST_F(PhysicsTest, KinematicBodyIgnoresForcesAndFollowsItsTransform) {
    GameObject& b = ball("K", {0, 0, 0});
    auto* rb = b.get_component<Rigidbody>();
    rb->set_is_kinematic(true);
    rb->add_force({100, 0, 0}, ForceMode::Impulse);
    rb->add_force({100, 0, 0});
    run(0.5);
    EXPECT_EQ(b.transform().position(), Vec3::zero());
    // Moved by code, it carries what it meets along: here a resting ball in its way is pushed.
    GameObject& other = ball("Other", {1.2f, 0, 0});
    other.get_component<Rigidbody>()->set_use_gravity(false);
    for (int i = 0; i < 30; ++i) {
        rb->move_position(b.transform().position() + Vec3{0.05f, 0, 0});
        step();
    }
    EXPECT_NEAR(b.transform().position().x, 1.5f, 1e-4f);
    EXPECT_GT(other.transform().position().x, 2.4f);
}

TEST_F(PhysicsTest, EachForceModeChangesVelocityByItsRule) {
    // Mass 2, force (10, 0, 0), one step of 0.02 s.
    struct Case {
        ForceMode mode;
        float dv;
    } cases[] = {
        {ForceMode::Force, 10.f / 2 * 0.02f},
        {ForceMode::Acceleration, 10.f * 0.02f},
        {ForceMode::Impulse, 10.f / 2},
        {ForceMode::VelocityChange, 10.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GameObject& b = ball("B", {0, 0, 0});
        auto* rb = b.get_component<Rigidbody>();
        rb->set_use_gravity(false);
        rb->set_mass(2);
        rb->set_velocity({1, 0, 0});
        rb->add_force({10, 0, 0}, c.mode);
        step();
        EXPECT_NEAR(rb->velocity().x, 1 + c.dv, 1e-4f);
        step();  // a force acts for one step only
        EXPECT_NEAR(rb->velocity().x, 1 + c.dv, 1e-4f);
        engine_->destroy(b);
        step();
    }
}

TEST_F(PhysicsTest, RelativeTorqueTurnsAboutTheBodysOwnAxes) {
    GameObject& b = ball("B", {0, 0, 0});
    b.transform().set_euler_angles({0, 90, 0});  // its own X axis is world -Z
    auto* rb = b.get_component<Rigidbody>();
    rb->set_use_gravity(false);
    rb->set_angular_drag(0);
    rb->add_relative_torque({1, 0, 0}, ForceMode::VelocityChange);
    Vec3 w = rb->angular_velocity();
    EXPECT_NEAR(w.x, 0, 1e-5f);
    EXPECT_NEAR(w.z, -1, 1e-5f);
}

TEST_F(PhysicsTest, ExplosionForceFallsOffWithDistanceAndStopsAtTheRadius) {
    // Impulse mode on mass 1: the velocity is the force the formula gives.
    struct Case {
        const char* why;
        Vec3 body;
        float upwards;
        Vec3 expected;
    } cases[] = {
        {"at the centre, lifted by the modifier", {0, 0, 0}, 3, {0, 10, 0}},
        {"at the centre without a modifier: no direction", {0, 0, 0}, 0, {0, 0, 0}},
        {"half the radius away", {2, 0, 0}, 0, {5, 0, 0}},
        {"half the radius, modifier tilts it up", {2, 0, 0}, 2, Vec3{1, 1, 0}.normalized() * 5},
        {"beyond the radius", {4.5f, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameObject& b = ball("B", c.body);
        auto* rb = b.get_component<Rigidbody>();
        rb->set_use_gravity(false);
        rb->add_explosion_force(10, {0, 0, 0}, 4, c.upwards, ForceMode::Impulse);
        Vec3 v = rb->velocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
        engine_->destroy(b);
        step();
    }
}

TEST_F(PhysicsTest, BodyAddedAtRunTimeTakesTheCollidersOfItsPieces) {
    // A wreck: a root and two pieces with colliders, standing still as static colliders at first.
    ground();
    GameObject& root = box("Wreck", {0, 3, 0});
    GameObject& piece = object("Piece", {3, 0, 0}, &root.transform());
    piece.add_component<BoxCollider>();
    step();
    // As the wreck sequence does it: the root gets a body and a push, then the piece is detached
    // and gets its own.
    auto* rb = root.add_component<Rigidbody>();
    rb->add_force({0, 5, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().y, 5, 1e-4f);
    piece.transform().set_parent(nullptr);
    auto* prb = piece.add_component<Rigidbody>();
    prb->add_force({2, 0, 0}, ForceMode::Impulse);
    EXPECT_EQ(piece.get_component<BoxCollider>()->attached_rigidbody(), prb);
    EXPECT_EQ(root.get_component<BoxCollider>()->attached_rigidbody(), rb);
    run(3);
    // Both came down on the ground (resting on their half-unit faces), each on its own path.
    EXPECT_NEAR(root.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(piece.transform().position().y, 0.5f, 0.05f);
    EXPECT_GT(piece.transform().position().x, 3.5f);
    EXPECT_NEAR(root.transform().position().x, 0, 0.05f);

    // Switched off and on again before it joins the world, a body joins it once; switched off
    // before it joins, it does not.
    GameObject& crate = box("Crate", {-5, 3, 0}, Vec3::one(), true);
    GameObject& off = box("Off", {-8, 3, 0}, Vec3::one(), true);
    auto* crb = crate.get_component<Rigidbody>();
    for (bool on : {false, true, false, true}) crb->set_enabled(on);
    off.get_component<Rigidbody>()->set_enabled(false);
    run(3);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(off.transform().position().y, 3, 1e-6f);
    int crate_bodies = 0;
    btCollisionObjectArray& objects = physics::detail::World::current()->bullet().getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        crate_bodies += objects[i]->getUserIndex() == physics::detail::kBodyTag &&
                        static_cast<const physics::detail::BodyRec*>(objects[i]->getUserPointer())->go == &crate;
    EXPECT_EQ(crate_bodies, 1);
}

TEST_F(PhysicsTest, ShapesRestAtTheHeightTheirSizeCentreAndScaleGive) {
    struct Case {
        const char* why;
        int shape;  // 0 box, 1 sphere, 2 capsule
        Vec3 a;     // box size; sphere radius; capsule radius, height, direction
        Vec3 center, scale;
        float rest_y;  // of the object
    } cases[] = {
        {"tall box", 0, {1, 2, 1}, {}, {1, 1, 1}, 1},
        {"box raised on its centre", 0, {1, 1, 1}, {0, 0.5f, 0}, {1, 1, 1}, 0},
        {"sphere scaled by its largest axis", 1, {0.5f, 0, 0}, {}, {1, 2, 1}, 1},
        {"standing capsule", 2, {0.5f, 3, 1}, {}, {1, 1, 1}, 1.5f},
        {"capsule lying along X", 2, {0.5f, 3, 0}, {}, {1, 1, 1}, 0.5f},
        {"capsule along Z, radius scaled by Y", 2, {0.5f, 3, 2}, {}, {1, 2, 1}, 1},
    };
    ground();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameObject& go = object(c.why, {0, 3, 0});
        go.transform().set_local_scale(c.scale);
        Collider* col;
        if (c.shape == 0) {
            auto* b = go.add_component<BoxCollider>();
            b->size = c.a;
            col = b;
        } else if (c.shape == 1) {
            auto* s = go.add_component<SphereCollider>();
            s->radius = c.a.x;
            col = s;
        } else {
            auto* k = go.add_component<CapsuleCollider>();
            k->radius = c.a.x;
            k->height = c.a.y;
            k->direction = static_cast<int32_t>(c.a.z);
            col = k;
        }
        col->center = c.center;
        go.add_component<Rigidbody>()->set_angular_drag(5);  // settles without rolling away
        run(2.5);
        EXPECT_NEAR(go.transform().position().y, c.rest_y, 0.05f);
        engine_->destroy(go);
        step();
    }
}

TEST_F(PhysicsTest, CollidersOnChildrenMoveWithTheirBody) {
    ground();
    GameObject& car = object("Car", {0, 2, 0});
    auto* rb = car.add_component<Rigidbody>();
    // The body hangs under its child's sphere, so that it rests without tipping.
    GameObject& wheel = object("Wheel", {0, 1, 0}, &car.transform());
    wheel.add_component<SphereCollider>()->radius = 0.5f;
    run(2);
    EXPECT_NEAR(car.transform().position().y, -0.5f, 0.05f);
    EXPECT_NEAR(wheel.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(wheel.get_component<SphereCollider>()->attached_rigidbody(), rb);
    // Without the body, the collider stands where it was left.
    engine_->destroy(*rb);
    step();
    EXPECT_EQ(wheel.get_component<SphereCollider>()->attached_rigidbody(), nullptr);
}

TEST_F(PhysicsTest, GravityAndKinematicSwitchedAtRunTimeTakeEffectAtOnce) {
    GameObject& b = ball("B", {0, 0, 0});
    auto* rb = b.get_component<Rigidbody>();
    rb->set_is_kinematic(true);
    run(0.5);
    // As at take-off: gravity off, then kinematic off; the body now keeps its place.
    rb->set_use_gravity(false);
    rb->set_is_kinematic(false);
    run(0.5);
    EXPECT_NEAR(b.transform().position().y, 0, 1e-5f);
    rb->set_use_gravity(true);
    step();
    EXPECT_LT(rb->velocity().y, -0.1f);
}

// Rows of boxes asleep on pedestals, a second box asleep on the box of row 1; one box was kinematic
// for a while. What goes wakes the bodies touching it and no other, with a few dynamic bodies about
// (each is tested) or many (the broadphase is asked).
TEST_F(PhysicsTest, WhatGoesWakesOnlyTheSleepingBodiesAroundIt) {
    for (int rows : {4, 80}) {
        SCOPED_TRACE(rows);
        std::vector<GameObject*> pedestals, boxes;
        for (int i = 0; i < rows; ++i) {
            const float x = 5.f * static_cast<float>(i);
            pedestals.push_back(&box("Pedestal", {x, 0, 0}));
            boxes.push_back(&box("Box", {x, 1.f, 0}, Vec3::one(), true));
        }
        GameObject& top = box("Top", {5.f, 2.f, 0}, Vec3::one(), true);
        auto* late = boxes[3]->get_component<Rigidbody>();
        late->set_is_kinematic(true);
        step();
        late->set_is_kinematic(false);
        run(4);
        auto asleep = [&] {
            std::vector<int> out;
            for (int i = 0; i < rows; ++i)
                if (boxes[static_cast<size_t>(i)] && boxes[static_cast<size_t>(i)]->get_component<Rigidbody>()->is_sleeping())
                    out.push_back(i);
            return out;
        };
        auto all_but = [&](std::initializer_list<int> awake) {
            std::vector<int> out;
            for (int i = 0; i < rows; ++i)
                if (std::find(awake.begin(), awake.end(), i) == awake.end()) out.push_back(i);
            return out;
        };
        ASSERT_EQ(asleep(), all_but({}));
        ASSERT_TRUE(top.get_component<Rigidbody>()->is_sleeping());

        engine_->destroy(*pedestals[3]);  // a collider: the box that was kinematic wakes
        pedestals[3] = nullptr;
        step();
        EXPECT_EQ(asleep(), all_but({3}));
        EXPECT_TRUE(top.get_component<Rigidbody>()->is_sleeping());

        engine_->destroy(*boxes[1]);  // a body: the box on it wakes, the pedestal under it is static
        boxes[1] = nullptr;
        step();
        EXPECT_EQ(asleep(), all_but({1, 3}));
        EXPECT_FALSE(top.get_component<Rigidbody>()->is_sleeping());

        for (const auto* left : {&pedestals, &boxes})
            for (GameObject* go : *left)
                if (go) engine_->destroy(*go);
        engine_->destroy(top);
        step();
    }
}

// The step does not work out again the box of a kinematic body whose shape and pose gave it. Every
// way of changing one must make the step work it out: moves now and then, a child collider moved
// while its body stays, a collider resized, a body made dynamic and kinematic again. After each
// step every active kinematic box is the one Bullet's own step gives, and the heap the bodies
// shove comes out the same to the bit as with every box worked out again.
TEST_F(PhysicsTest, KinematicBoxesTheStepKeepsAreThoseItWouldWorkOut) {
    struct Run {
        std::vector<float> poses;
        int stale = 0, kept = 0;
    };
    auto play = [&](bool keep) {
        start_engine();
        Run out;
        ground();
        std::vector<GameObject*> balls;
        for (int i = 0; i < 25; ++i)
            balls.push_back(&ball("Ball" + std::to_string(i), {(i % 5) * 1.1f - 2.2f, 0.5f, (i / 5) * 1.1f - 2.2f}));
        auto pusher = [&](const std::string& name) -> GameObject& {
            GameObject& p = box(name, {0, 1, 0}, {1, 2, 1}, true);
            p.get_component<Rigidbody>()->set_is_kinematic(true);
            return p;
        };
        GameObject& round = pusher("Round");
        GameObject& now_and_then = pusher("NowAndThen");
        GameObject& arm = pusher("Arm");
        GameObject& hand = object("Hand", {1, 0, 0}, &arm.transform());
        hand.add_component<BoxCollider>()->size = Vec3{0.5f, 0.5f, 0.5f};
        GameObject& grower = pusher("Grower");
        GameObject& switcher = pusher("Switcher");
        auto* world = physics::detail::World::current();
        world->set_keep_current_boxes(keep);
        auto around = [](float radius, float angle) { return Vec3{radius * std::cos(angle), 1, radius * std::sin(angle)}; };
        for (int s = 0; s < 200; ++s) {
            const float a = 0.04f * static_cast<float>(s);
            round.transform().set_position(around(1.0f, a));
            if (s % 3 == 0) now_and_then.transform().set_position(around(2.0f, -a));
            if (s % 2 == 0) arm.transform().set_position(around(3.0f, a + 1));
            if (s % 5 == 0) hand.transform().set_local_position({1.f + 0.1f * static_cast<float>(s % 4), 0, 0});
            grower.transform().set_position(around(4.0f, -a + 2));
            if (s % 7 == 0) grower.get_component<BoxCollider>()->size = Vec3{1, 2.f + 0.25f * static_cast<float>(s % 3), 1};
            switcher.transform().set_position(around(5.0f, a + 3));
            if (s % 40 == 20) switcher.get_component<Rigidbody>()->set_is_kinematic(false);
            if (s % 40 == 30) switcher.get_component<Rigidbody>()->set_is_kinematic(true);
            step();
            btCollisionObjectArray& objects = world->bullet().getCollisionObjectArray();
            for (int i = 0; i < objects.size(); ++i) {
                const btCollisionObject* o = objects[i];
                if (!o->isActive() || !o->isKinematicObject()) continue;
                btVector3 mn, mx;
                o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
                const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
                mn -= threshold;
                mx += threshold;
                const btBroadphaseProxy* p = o->getBroadphaseHandle();
                out.stale += !(p->m_aabbMin == mn && p->m_aabbMax == mx);
                if (o->getUserIndex() == physics::detail::kBodyTag)
                    out.kept += static_cast<const physics::detail::BodyRec*>(o->getUserPointer())->box_current;
            }
            add_poses(out.poses, balls);
        }
        return out;
    };
    const Run kept = play(true);
    const Run worked_out = play(false);
    EXPECT_EQ(kept.stale, 0);
    EXPECT_EQ(worked_out.stale, 0);
    EXPECT_GT(kept.kept, 200);  // the step did keep boxes
    ASSERT_EQ(kept.poses.size(), worked_out.poses.size());
    EXPECT_EQ(floats_that_differ(kept.poses, worked_out.poses), 0u);
    // The heap was shoved: the comparison is of a simulation that did something.
    size_t moved = 0;
    const size_t per_step = 25 * 7;
    for (size_t i = 0; i < per_step; ++i) moved += kept.poses[i] != kept.poses[kept.poses.size() - per_step + i];
    EXPECT_GT(moved, per_step / 2);
}

// The step's passes over every object go over those that do not rest (static colliders are left
// out). Played with them and with Bullet's own passes, while static colliders, balls and kinematic
// pushers come and go (each leaving one moves Bullet's last object into its place): after every
// step each object in the world holds the same island tag, companion, hit fraction and activation,
// and the balls are where they are to the bit.
TEST_F(PhysicsTest, TheStepPassesOverRestingCollidersAsIfItHadReadThem) {
    struct Run {
        std::vector<float> poses;
        std::vector<int> tags;
        int resting = 0;
    };
    auto play = [&](bool pass_over) {
        start_engine();
        Run out;
        ground();
        std::vector<GameObject*> pillars, balls, dropped;
        for (int i = 0; i < 30; ++i)
            pillars.push_back(&box("Pillar" + std::to_string(i), {(i % 6) * 1.5f - 3.75f, 0.5f, (i / 6) * 1.5f - 3.f}, {0.4f, 1, 0.4f}));
        for (int i = 0; i < 12; ++i)
            balls.push_back(&ball("Ball" + std::to_string(i), {(i % 4) * 1.5f - 2.25f, 2.f + 0.3f * static_cast<float>(i), (i / 4) * 1.5f - 1.5f}, 0.4f));
        GameObject& pusher = box("Pusher", {0, 0.5f, 0}, {0.8f, 1, 0.8f}, true);
        pusher.get_component<Rigidbody>()->set_is_kinematic(true);
        auto* world = physics::detail::World::current();
        world->set_pass_over_resting(pass_over);
        for (int s = 0; s < 150; ++s) {
            const float a = 0.05f * static_cast<float>(s);
            pusher.transform().set_position({3.f * std::cos(a), 0.5f, 3.f * std::sin(a)});
            if (s % 20 == 5 && !pillars.empty()) {  // from the front, the middle and the back of Bullet's array
                const size_t at = static_cast<size_t>(s / 20) % 3 * (pillars.size() - 1) / 2;
                engine_->destroy(*pillars[at]);
                pillars.erase(pillars.begin() + static_cast<std::ptrdiff_t>(at));
            }
            if (s % 20 == 10) pillars.push_back(&box("Late" + std::to_string(s), {0.2f * static_cast<float>(s % 7), 0.5f, -4.5f}, {0.4f, 1, 0.4f}));
            if (s % 25 == 12) dropped.push_back(&ball("Dropped" + std::to_string(s), {0.3f, 3.f, 0.2f * static_cast<float>(s % 5)}, 0.4f));
            if (s % 25 == 20) {
                engine_->destroy(*dropped.front());
                dropped.erase(dropped.begin());
            }
            if (s == 60) pusher.get_component<Rigidbody>()->set_is_kinematic(false);
            if (s == 90) pusher.get_component<Rigidbody>()->set_is_kinematic(true);
            step();
            btCollisionObjectArray& objects = world->bullet().getCollisionObjectArray();
            for (int i = 0; i < objects.size(); ++i) {
                const btCollisionObject* o = objects[i];
                out.tags.insert(out.tags.end(), {o->getIslandTag(), o->getCompanionId(), o->getActivationState(),
                                                 std::bit_cast<int>(o->getHitFraction())});
                out.resting += o->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o->isStaticObject();
            }
            add_poses(out.poses, balls);
        }
        return out;
    };
    const Run passed_over = play(true);
    const Run read = play(false);
    EXPECT_GT(passed_over.resting, 150 * 25);  // there were static colliders to pass over
    EXPECT_EQ(passed_over.tags, read.tags);
    ASSERT_EQ(passed_over.poses.size(), read.poses.size());
    EXPECT_EQ(floats_that_differ(passed_over.poses, read.poses), 0u);
    // The balls fell, met the pillars and one another, and were shoved.
    ASSERT_EQ(read.poses.size(), 150u * 12 * 7);
    const size_t last = read.poses.size() - 12 * 7;
    int fell = 0, shoved = 0;
    for (size_t b = 0; b < 12; ++b) {
        const float* first = &read.poses[b * 7];
        const float* end = &read.poses[last + b * 7];
        fell += end[1] < first[1] - 0.5f;
        shoved += end[0] != first[0] || end[2] != first[2];
    }
    EXPECT_EQ(fell, 12);
    EXPECT_GE(shoved, 3);
}

TEST_F(PhysicsTest, SceneFilesDescribeBodiesAndCollidersByTheirReflectedNames) {
    std::ofstream(dir_ / "build.json") << R"({"scenes": ["Drop"]})";
    std::ofstream(dir_ / "Drop.json") << R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
        {"name": "Crate", "position": [0, 4, 0], "layer": 3,
         "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 1], "is_trigger": false}},
                        {"type": "Rigidbody", "fields": {"mass": 5, "use_gravity": true,
                                                         "is_kinematic": false, "velocity": [1, 0, 0]}}]},
        {"name": "Zone", "position": [0, 10, 0], "components": [{"type": "SphereCollider", "enabled": false,
                                         "fields": {"radius": 2, "is_trigger": true}}]}
    ]})";
    engine_->load_now("Drop");
    GameObject* crate = engine::find("Crate");
    ASSERT_NE(crate, nullptr);
    auto* rb = crate->get_component<Rigidbody>();
    EXPECT_EQ(rb->mass(), 5);
    EXPECT_EQ(rb->velocity(), (Vec3{1, 0, 0}));
    EXPECT_TRUE(crate->get_component<BoxCollider>()->class_info().is_a("Collider"));
    run(3);
    EXPECT_NEAR(crate->transform().position().y, 1, 0.05f);  // half its height of 2 above ground
    GameObject* zone = engine::find("Zone");
    EXPECT_TRUE(physics::overlap_sphere(zone->transform().position(), 0.1f).empty());  // disabled
}

}  // namespace
}  // namespace physics_test

// Sphere overlap, ray casts, the character controller, and transforms moved by code.
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "engine/physics/ray_grid.h"
#include "engine/physics/world.h"
#include "tests/physics/physics_fixture.h"

namespace physics_test {
namespace {

std::vector<std::string> names(const std::vector<physics::OverlapHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.collider->game_object().name);
    return out;
}

TEST_F(PhysicsTest, SphereOverlapFindsCollidersByLayerWithTheirBodies) {
    GameObject& near = box("Near", {1.2f, 0, 0});
    near.layer = 8;
    GameObject& crate = box("Crate", {0, 0, 1.4f}, Vec3::one(), true);
    crate.get_component<Rigidbody>()->set_is_kinematic(true);
    GameObject& zone = ball("Zone", {-1, 0, 0}, 0.5f, false);
    zone.get_component<SphereCollider>()->is_trigger = true;
    box("Far", {3, 0, 0});  // its face at 2.5 is beyond the radius of 2
    ball("Beyond", {0, 0, -2.6f}, 0.5f, false);
    struct Case {
        const char* why;
        int32_t mask;
        bool triggers;
        std::vector<std::string> expected;
    } cases[] = {
        {"every layer, in the order they joined", physics::kAllLayers, true, {"Near", "Crate", "Zone"}},
        {"layer 8 only", 1 << 8, true, {"Near"}},
        {"the default layer only", 1 << 0, true, {"Crate", "Zone"}},
        {"without triggers", physics::kAllLayers, false, {"Near", "Crate"}},
        {"no layer", 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto hits = physics::overlap_sphere({0, 0, 0}, 2, c.mask, c.triggers);
        EXPECT_EQ(names(hits), c.expected);
        for (auto& h : hits) EXPECT_EQ(h.body, h.collider->game_object().get_component<Rigidbody>());
    }
}

TEST_F(PhysicsTest, RayHitsTheNearerCollider) {
    GameObject& far = box("Far", {0, 0, 10});
    GameObject& near = box("Near", {0, 0, 5});
    near.layer = 4;
    auto hit = physics::raycast({0, 0, 0}, {0, 0, 2}, 20);  // the direction need not be unit length
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near.get_component<BoxCollider>());
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1, 1e-3f);
    EXPECT_EQ(hit->body, nullptr);
    // Masked out, the nearer one lets the ray through to the farther one.
    hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 20, ~(1 << 4));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far.get_component<BoxCollider>());
    // Too short, the wrong way, from inside, or with no direction: nothing.
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 4));
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, -1}, 20));
    EXPECT_FALSE(physics::raycast({0, 0, 5}, {1, 0, 0}, 0.4f));
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 0}, 20));
}

// Rays are tested exactly against each kind of shape: distances and normals to a tenth of a
// millimetre, whatever the shape's turn, with the capsule's round side and both of its ends.
TEST_F(PhysicsTest, RaysMeetEachShapeExactlyWhereItsSurfaceIs) {
    GameObject& cube = box("Cube", {0, 0, 0}, {2, 4, 6});
    cube.transform().set_euler_angles({0, 90, 0});  // its 6-long side now lies along x
    GameObject& ball = object("Ball", {20, 0, 0});
    ball.add_component<SphereCollider>()->radius = 1.5f;
    GameObject& pill = object("Pill", {40, 0, 0});
    auto* cap = pill.add_component<CapsuleCollider>();
    cap->radius = 0.5f;
    cap->height = 3;  // round ends at y = ±1
    GameObject& lying = object("Lying", {60, 0, 0});
    auto* side = lying.add_component<CapsuleCollider>();
    side->direction = 2;
    side->height = 4;
    struct Case {
        const char* why;
        Vec3 from, dir;
        const char* hits;  // nullptr: nothing
        float distance;
        Vec3 normal;
    } cases[] = {
        {"a turned box, along its long side", {-10, 0, 0}, {1, 0, 0}, "Cube", 7, {-1, 0, 0}},
        {"a turned box, across", {0, 0, 10}, {0, 0, -1}, "Cube", 9, {0, 0, 1}},
        {"a turned box, from above at a slant", {0, 10, 0.5f}, {0, -1, 0}, "Cube", 8, {0, 1, 0}},
        {"a sphere, through its centre", {20, 10, 0}, {0, -1, 0}, "Ball", 8.5f, {0, 1, 0}},
        {"a sphere, off its centre", {20, 1, -10}, {0, 0, 1}, "Ball", 10 - std::sqrt(1.25f),
         {0, 1 / 1.5f, -std::sqrt(1.25f) / 1.5f}},
        {"a sphere grazed outside", {20, 1.6f, -10}, {0, 0, 1}, nullptr, 0, {}},
        {"a capsule's round side", {35, 0.5f, 0}, {1, 0, 0}, "Pill", 4.5f, {-1, 0, 0}},
        {"a capsule's upper end", {40, 10, 0}, {0, -1, 0}, "Pill", 8.5f, {0, 1, 0}},
        {"a capsule's lower end, off its axis", {40.3f, -10, 0}, {0, 1, 0}, "Pill", 9 - 0.4f, {0.6f, -0.8f, 0}},
        {"a capsule lying along z, end on", {60, 0, -10}, {0, 0, 1}, "Lying", 8, {0, 0, -1}},
        {"a capsule lying along z, from the side", {60, 10, 1}, {0, -1, 0}, "Lying", 9.5f, {0, 1, 0}},
        {"from inside a sphere", {20, 0, 0}, {1, 0, 0}, "Pill", 19.5f, {-1, 0, 0}},
        {"from inside a capsule's end", {40, 1.2f, 0}, {0, 1, 0}, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto hit = physics::raycast(c.from, c.dir, 30);
        if (!c.hits) {
            EXPECT_FALSE(hit) << (hit ? hit->collider->game_object().name : "");
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->game_object().name, c.hits);
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
        Vec3 at = c.from + c.dir * c.distance;
        EXPECT_NEAR(engine::distance(hit->point, at), 0, 1e-4f);
        EXPECT_NEAR(engine::distance(hit->normal, c.normal), 0, 1e-4f);
    }
}

TEST_F(PhysicsTest, RayFindsTheChildColliderOfACompoundBody) {
    GameObject& car = object("Car", {0, 0, 0});
    car.add_component<Rigidbody>()->set_is_kinematic(true);
    GameObject& bumper = object("Bumper", {0, 0, 3}, &car.transform());
    bumper.layer = 5;
    bumper.add_component<BoxCollider>();
    GameObject& roof = object("Roof", {0, 2, 0}, &car.transform());
    roof.add_component<BoxCollider>();
    auto hit = physics::raycast({0, 0, 10}, {0, 0, -1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, bumper.get_component<BoxCollider>());
    EXPECT_EQ(hit->body, car.get_component<Rigidbody>());
    EXPECT_FALSE(physics::raycast({0, 0, 10}, {0, 0, -1}, 20, ~(1 << 5)));
    hit = physics::raycast({0, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, roof.get_component<BoxCollider>());
}

TEST_F(PhysicsTest, CharacterControllerStopsAtAWallAndSlidesAlongIt) {
    ground();
    box("Wall", {3, 1, 0}, {1, 2, 20});  // its face at x = 2.5
    // Sunk 5 mm into the ground, as a controller may stand: the ground does not hold it back.
    GameObject& hero = object("Hero", {0, 0.995f, 0});
    auto* cc = hero.add_component<CharacterController>();
    cc->radius = 0.5f;
    cc->height = 2;
    // Straight at the wall: it stops a skin short of touching.
    uint32_t flags = cc->move({10, 0, 0});
    EXPECT_EQ(flags, kCollidedSides);
    EXPECT_NEAR(hero.transform().position().x, 2.5f - 0.5f - cc->skin_width, 2e-3f);
    // Into the wall and along it: the part along it remains.
    cc->move({1, 0, 3});
    EXPECT_NEAR(hero.transform().position().x, 1.99f, 2e-3f);
    EXPECT_NEAR(hero.transform().position().z, 3, 2e-3f);
    // Away from the wall it is free; it does not fall by itself, nor pass the ground.
    EXPECT_EQ(cc->move({-1, 0, 0}), kCollidedNone);
    run(1);
    EXPECT_NEAR(hero.transform().position().y, 0.995f, 1e-5f);
    cc->move({0, -5, 0});  // it stands on the ground already
    EXPECT_TRUE(cc->is_grounded());
    EXPECT_NEAR(hero.transform().position().y, 0.995f, 2e-3f);
    EXPECT_EQ(cc->move({0, 1, 0}), kCollidedNone);  // and may leave it
    // A disabled controller does not move.
    cc->set_enabled(false);
    cc->move({-5, 0, 0});
    EXPECT_NEAR(hero.transform().position().x, 0.99f, 2e-3f);
}

TEST_F(PhysicsTest, CharacterControllerPassesTriggersIgnoredPairsAndItsOwnBody) {
    GameObject& hero = object("Hero", {0, 1, 0});
    auto* cc = hero.add_component<CharacterController>();
    hero.add_component<Rigidbody>()->set_is_kinematic(true);
    GameObject& shield = object("Shield", {0.8f, 0, 0}, &hero.transform());
    shield.add_component<BoxCollider>()->size = {0.2f, 1, 1};  // part of its own body
    GameObject& zone = box("Zone", {2, 1, 0});
    zone.get_component<BoxCollider>()->is_trigger = true;
    GameObject& glass = box("Glass", {4, 1, 0});
    physics::ignore_collision(*cc, *glass.get_component<BoxCollider>());
    box("Wall", {6, 1, 0});
    ContactProbe& on_zone = probe(zone);
    cc->move({10, 0, 0});
    EXPECT_NEAR(hero.transform().position().x, 5.5f - 0.5f - cc->skin_width, 2e-3f);
    step();
    EXPECT_EQ(on_zone.count(Heard::Trigger), 0);  // it went past the zone before the step
    cc->move({-3, 0, 0});
    step();
    ASSERT_EQ(on_zone.count(Heard::Trigger), 1);
    EXPECT_EQ(on_zone.heard[0].other, "Hero");
}

TEST_F(PhysicsTest, TransformsMovedByCodeAreSeenAtTheNextStep) {
    GameObject& g = ground();
    GameObject& b = ball("Ball", {0, 1, 0});
    run(1);
    ASSERT_NEAR(b.transform().position().y, 0.5f, 0.05f);
    // The ground moved by code: the ball falls to its new place.
    g.transform().set_position({0, -5.5f, 0});
    run(2);
    EXPECT_NEAR(b.transform().position().y, -4.5f, 0.05f);
    // A dynamic body placed by code goes on from there, keeping its velocity.
    auto* rb = b.get_component<Rigidbody>();
    rb->set_use_gravity(false);
    rb->set_velocity({0, 0, 1});
    b.transform().set_position({10, 5, 0});
    step();
    EXPECT_NEAR(b.transform().position().x, 10, 1e-4f);
    EXPECT_NEAR(b.transform().position().z, 0.02f, 1e-4f);
    // A body on a child object follows a parent moved by code, and writes its pose back in world terms.
    GameObject& holder = object("Holder", {0, 0, 0});
    holder.transform().set_euler_angles({0, 90, 0});
    GameObject& child = ball("Child", {0, 0, 0});
    child.transform().set_parent(&holder.transform());
    child.get_component<Rigidbody>()->set_use_gravity(false);
    child.get_component<Rigidbody>()->set_velocity({0, 0, 1});
    step();
    holder.transform().set_position({0, 20, 0});
    step();
    EXPECT_NEAR(child.transform().position().y, 20, 1e-4f);
    EXPECT_NEAR(child.transform().position().z, 0.04f, 1e-4f);
    // Queries see moves by code at once.
    g.transform().set_position({0, 50, 0});
    auto hit = physics::raycast({0, 60, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name, "Ground");
}

// Each row changes a collider's place or make by code between two ray casts of one frame, in a
// lane of its own along z; the second cast must see the change.
TEST_F(PhysicsTest, QueriesSeeEveryChangeByCodeSinceTheLastQuery) {
    constexpr float kMiss = -1;
    auto wall = [&](float z, Transform* parent = nullptr) -> GameObject& {
        GameObject& go = object("Wall", parent ? Vec3{5, 0, 0} : Vec3{5, 0, z}, parent);
        go.add_component<BoxCollider>();
        return go;
    };
    // A kinematic body that has been moving, a push and a query after each move: its collider's
    // flag, layer and fields are known to be as placed.
    auto driven = [&](float z) -> GameObject& {
        GameObject& car = wall(z);
        car.add_component<Rigidbody>()->set_is_kinematic(true);
        for (float up : {1.f, -1.f}) {
            car.transform().translate({0, up, 0});
            physics::raycast({0, 0, z}, {1, 0, 0}, 30);
        }
        return car;
    };
    struct Row {
        const char* why;
        std::function<GameObject&(float z)> build;  // answers the object the change is made to
        std::function<void(GameObject&)> change;
        float before, after;  // distance to the hit, or kMiss
    };
    const std::vector<Row> rows = {
        {"translated", [&](float z) -> GameObject& { return wall(z); },
         [](GameObject& g) { g.transform().translate({3, 0, 0}); }, 4.5f, 7.5f},
        {"its parent moved",
         [&](float z) -> GameObject& {
             GameObject& holder = object("Holder", {0, 0, z});
             wall(z, &holder.transform());
             return holder;
         },
         [](GameObject& g) { g.transform().set_local_position(g.transform().local_position() + Vec3{3, 0, 0}); },
         4.5f, 7.5f},
        {"its grandparent turned about the ray's origin",
         [&](float z) -> GameObject& {
             GameObject& grand = object("Grand", {0, 0, z});
             GameObject& parent = object("Parent", {0, 0, 0}, &grand.transform());
             wall(z, &parent.transform());
             return grand;
         },
         [](GameObject& g) { g.transform().set_local_euler_angles({0, 180, 0}); }, 4.5f, kMiss},
        {"turned on itself with its centre off its origin",
         [&](float z) -> GameObject& {
             GameObject& w = wall(z);
             w.get_component<BoxCollider>()->center = {3, 0, 0};
             return w;
         },
         [](GameObject& g) { g.transform().rotate({0, 180, 0}); }, 7.5f, 1.5f},
        {"scaled", [&](float z) -> GameObject& { return wall(z); },
         [](GameObject& g) { g.transform().set_local_scale({5, 1, 1}); }, 4.5f, 2.5f},
        {"re-parented keeping its local pose",
         [&](float z) -> GameObject& {
             object("Shelf", {3, 0, 0});
             return wall(z);
         },
         [](GameObject& g) { g.transform().set_parent(&engine::find("Shelf")->transform(), false); }, 4.5f, 7.5f},
        {"a member of a compound body moved on the body",
         [&](float z) -> GameObject& {
             GameObject& car = object("Car", {5, 0, z});
             car.add_component<Rigidbody>()->set_is_kinematic(true);
             object("Roof", {0, 3, 0}, &car.transform()).add_component<BoxCollider>();
             GameObject& front = object("Front", {0, 0, 0}, &car.transform());
             front.add_component<BoxCollider>();
             return front;
         },
         [](GameObject& g) { g.transform().set_local_position({3, 0, 0}); }, 4.5f, 7.5f},
        {"a kinematic body moved",
         [&](float z) -> GameObject& {
             GameObject& w = wall(z);
             w.add_component<Rigidbody>()->set_is_kinematic(true);
             return w;
         },
         [](GameObject& g) { g.transform().set_position(g.transform().position() + Vec3{3, 0, 0}); }, 4.5f, 7.5f},
        {"moved to a layer the ray leaves out", [&](float z) -> GameObject& { return wall(z); },
         [](GameObject& g) { g.layer = 3; }, 4.5f, kMiss},
        {"resized", [&](float z) -> GameObject& { return wall(z); },
         [](GameObject& g) { g.get_component<BoxCollider>()->size = {7, 1, 1}; }, 4.5f, 1.5f},
        {"made a trigger", [&](float z) -> GameObject& { return wall(z); },
         [](GameObject& g) { g.get_component<BoxCollider>()->is_trigger = true; }, 4.5f, kMiss},
        {"resized through reflection, as scenes and scenarios do", [&](float z) -> GameObject& { return wall(z); },
         [](GameObject& g) {
             Registry::get().find("BoxCollider")->field("size")->set(*g.get_component<BoxCollider>(), Value(Vec3{7, 1, 1}));
         },
         4.5f, 1.5f},
        {"a moving body's collider resized", driven,
         [](GameObject& g) { g.get_component<BoxCollider>()->size = {7, 1, 1}; }, 4.5f, 1.5f},
        {"a moving body's collider made a trigger", driven,
         [](GameObject& g) { g.get_component<BoxCollider>()->is_trigger = true; }, 4.5f, kMiss},
        {"a moving body moved to a layer the ray leaves out", driven, [](GameObject& g) { g.layer = 3; }, 4.5f, kMiss},
        {"moved, then its collider taken out before the next query",
         [&](float z) -> GameObject& {
             GameObject& front = wall(z);
             object("Back", {9, 0, z}).add_component<BoxCollider>();
             return front;
         },
         [](GameObject& g) {
             g.transform().translate({1, 0, 0});
             g.get_component<BoxCollider>()->set_enabled(false);
         },
         4.5f, 8.5f},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].why);
        const float z = 10.f * static_cast<float>(i);
        GameObject& changed = rows[i].build(z);
        auto cast = [&] {
            auto hit = physics::raycast({0, 0, z}, {1, 0, 0}, 30, ~(1 << 3), false);
            return hit ? hit->distance : kMiss;
        };
        EXPECT_NEAR(cast(), rows[i].before, 1e-3f);
        rows[i].change(changed);
        EXPECT_NEAR(cast(), rows[i].after, 1e-3f);
    }
}

TEST_F(PhysicsTest, ColliderShapesFollowFieldsAndScaleChangedByCode) {
    GameObject& g = ground();
    GameObject& b = ball("Ball", {0, 1, 0});
    run(1);
    ASSERT_NEAR(b.transform().position().y, 0.5f, 0.05f);
    b.get_component<SphereCollider>()->radius = 1;
    run(1);
    EXPECT_NEAR(b.transform().position().y, 1, 0.05f);
    b.transform().set_local_scale({2, 2, 2});
    run(1);
    EXPECT_NEAR(b.transform().position().y, 2, 0.05f);
    // The ground turned into a trigger lets the ball fall and reports it.
    ContactProbe& p = probe(g);
    g.get_component<BoxCollider>()->is_trigger = true;
    run(1);
    EXPECT_LT(b.transform().position().y, -1);
    EXPECT_EQ(p.count(Heard::Trigger), 1);
}

// Boxes from a tenth of a unit to the size of a town, filed on every level of the rays' grid and in
// its list of the widest, moved about, switched off and on between rounds: every ray, short or
// long, hits what a plain test of each box finds. Rays are cast from outside every box.
TEST_F(PhysicsTest, RaysHitWhatATestOfEachBoxFindsWhateverTheBoxesSizeOrMoves) {
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float sizes[] = {0.1f, 1, 4, 9, 30, 70, 300, 600, 2000};
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 120; ++i) {
        const float s = sizes[static_cast<size_t>(i) % std::size(sizes)] * uniform(0.5f, 1.f);
        const float spread = s > 100 ? 2000 : 300;
        boxes.push_back(&box("B" + std::to_string(i), {uniform(-spread, spread), uniform(-5, 5), uniform(-spread, spread)},
                             {s, uniform(0.5f, 3), s * uniform(0.3f, 1)}));
    }
    auto inside = [](const GameObject& b, Vec3 p) {
        const Vec3 c = b.transform().position(), h = Vec3(b.get_component<BoxCollider>()->size) * 0.5f;
        return std::fabs(p.x - c.x) <= h.x && std::fabs(p.y - c.y) <= h.y && std::fabs(p.z - c.z) <= h.z;
    };
    // The slab test of an axis-aligned box from outside; boxes made earlier win ties.
    auto expected = [&](Vec3 o, Vec3 d, float length, float& distance) -> const GameObject* {
        const GameObject* best = nullptr;
        distance = length;
        for (const GameObject* b : boxes) {
            if (!b->active_self()) continue;
            const Vec3 c = b->transform().position(), h = Vec3(b->get_component<BoxCollider>()->size) * 0.5f;
            float enter = -1e30f, leave = 1e30f;
            const float oc[3] = {o.x - c.x, o.y - c.y, o.z - c.z}, dd[3] = {d.x, d.y, d.z}, hh[3] = {h.x, h.y, h.z};
            bool miss = false;
            for (int k = 0; k < 3 && !miss; ++k) {
                if (std::fabs(dd[k]) < 1e-12f) {
                    miss = std::fabs(oc[k]) > hh[k];
                    continue;
                }
                float a = (-hh[k] - oc[k]) / dd[k], e = (hh[k] - oc[k]) / dd[k];
                if (a > e) std::swap(a, e);
                enter = std::max(enter, a);
                leave = std::min(leave, e);
                miss = enter > leave;
            }
            if (miss || enter < 0 || !(enter < distance)) continue;
            distance = enter;
            best = b;
        }
        return best;
    };
    int hits = 0, casts = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 400; ++i) {
            const bool long_ray = i % 4 == 0;
            Vec3 o{uniform(-400, 400), uniform(-6, 6), uniform(-400, 400)};
            bool clear = true;
            for (const GameObject* b : boxes) clear = clear && !(b->active_self() && inside(*b, o));
            if (!clear) continue;
            const Vec3 d = Vec3{uniform(-1, 1), uniform(-0.2f, 0.2f), uniform(-1, 1)}.normalized();
            const float length = long_ray ? uniform(100, 3000) : uniform(0.5f, 25);
            float want = 0;
            const GameObject* target = expected(o, d, length, want);
            const auto hit = physics::raycast(o, d, length);
            ++casts;
            ASSERT_EQ(hit.has_value(), target != nullptr) << "round " << round << " ray " << i;
            if (!target) continue;
            ++hits;
            EXPECT_EQ(&hit->collider->game_object(), target) << "round " << round << " ray " << i;
            EXPECT_NEAR(hit->distance, want, 1e-3f * std::max(1.f, want)) << "round " << round << " ray " << i;
        }
        // Between rounds: boxes move a little (within their cells or across), jump far, or go and come back.
        for (size_t k = 0; k < boxes.size(); ++k) {
            GameObject& b = *boxes[k];
            const Vec3 p = b.transform().position();
            switch ((k + static_cast<size_t>(round)) % 4) {
                case 0: b.transform().set_position(p + Vec3{uniform(-3, 3), 0, uniform(-3, 3)}); break;
                case 1: b.transform().set_position({uniform(-300, 300), p.y, uniform(-300, 300)}); break;
                case 2: b.set_active(!b.active_self()); break;
                default: break;
            }
        }
        step();
    }
    EXPECT_GT(hits, casts / 10);  // the scene is dense enough for the comparison to mean something
}

// A scene's unload marks its boxes gone in the rays' grid and files the grid anew once, when the
// unload ends; what stays (an object kept across loads) and what the next scene brings are hit,
// what went is not.
TEST_F(PhysicsTest, AnUnloadFilesTheRaysGridAnewOnceAndRaysSeeOnlyWhatIsLeft) {
    std::string town = R"({"objects": [)";
    for (int i = 0; i < 400; ++i) {
        if (i) town += ",";
        town += R"({"name": "House)" + std::to_string(i) + R"(", "position": [)" + std::to_string((i % 20) * 6) + ", 0, " +
                std::to_string((i / 20) * 6) + R"(], "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]})";
    }
    town += "]}";
    std::ofstream(dir_ / "build.json") << R"({"scenes": ["Town", "Field"]})";
    std::ofstream(dir_ / "Town.json") << town;
    std::ofstream(dir_ / "Field.json") << R"({"objects": [{"name": "Barn", "position": [3, 0, 3],
        "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]}]})";
    engine_->load_now("Town");
    GameObject& keeper = box("Keeper", {60, 0, 60}, {2, 2, 2});
    engine_->dont_destroy_on_load(keeper);
    step();
    auto* world = physics::detail::World::current();
    const physics::detail::RayGrid& grid = world->ray_grid();
    const size_t filed_before = grid.times_filed_anew();
    auto hit_down = [](float x, float z) -> std::string {
        auto hit = physics::raycast({x, 5, z}, {0, -1, 0}, 10);
        return hit ? hit->collider->game_object().name : "";
    };
    EXPECT_EQ(hit_down(0, 0), "House0");
    engine_->load_now("Field");
    step();
    EXPECT_EQ(grid.times_filed_anew(), filed_before + 1);
    EXPECT_EQ(grid.gone(), 0u);
    EXPECT_EQ(grid.size(), 2u);  // the keeper and the barn
    EXPECT_EQ(hit_down(0, 0), "");
    EXPECT_EQ(hit_down(114, 114), "");
    EXPECT_EQ(hit_down(3, 3), "Barn");
    EXPECT_EQ(hit_down(60, 60), "Keeper");
}

// Colliders and bodies that leave before the world takes them in, a scene's worth or one by one,
// leave no trace, and those that stay or come back join it once.
TEST_F(PhysicsTest, WhatLeavesBeforeTheWorldTookItInLeavesNoTrace) {
    std::string yard = R"({"objects": [)";
    for (int i = 0; i < 40; ++i) {
        if (i) yard += ",";
        yard += R"({"name": "Crate)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 4) +
                R"(, 0, 0], "components": [{"type": "Rigidbody", "fields": {"is_kinematic": true}}],
                "children": [{"name": "Lid)" + std::to_string(i) + R"(", "position": [0, 1, 0],
                "components": [{"type": "BoxCollider"}]}]})";
    }
    yard += "]}";
    std::ofstream(dir_ / "build.json") << R"({"scenes": ["Yard"]})";
    std::ofstream(dir_ / "Yard.json") << yard;
    for (int i = 0; i < 3; ++i) engine_->load_now("Yard");  // no frame between: each unload finds it all waiting
    std::vector<GameObject*> crates, lids;
    for (int i = 0; i < 40; ++i) {
        crates.push_back(find("Crate" + std::to_string(i)));
        lids.push_back(find("Lid" + std::to_string(i)));
        ASSERT_TRUE(crates.back() && lids.back()) << i;
    }
    // Every third crate leaves, and every sixth comes back; every fourth lid leaves on its own.
    for (int i = 0; i < 40; i += 3) crates[i]->set_active(false);
    for (int i = 0; i < 40; i += 6) crates[i]->set_active(true);
    for (int i = 0; i < 40; i += 4) lids[i]->set_active(false);
    step();
    auto in_world = [](int i) { return i % 3 != 0 || i % 6 == 0; };
    int objects_expected = 0;
    for (int i = 0; i < 40; ++i) objects_expected += in_world(i);
    // One object for each body there, with or without its lid (a body with none has an empty shape).
    EXPECT_EQ(physics::detail::World::current()->bullet().getNumCollisionObjects(), objects_expected);
    for (int i = 0; i < 40; ++i) {
        auto hit = physics::raycast({i * 4.0f, 5, 0}, {0, -1, 0}, 10);
        const bool lid_there = in_world(i) && i % 4 != 0;
        ASSERT_EQ(hit.has_value(), lid_there) << "crate " << i;
        if (lid_there) {
            EXPECT_EQ(hit->collider->game_object().name, "Lid" + std::to_string(i));
            ASSERT_NE(hit->body, nullptr);
            EXPECT_EQ(hit->body->game_object().name, "Crate" + std::to_string(i));
        }
    }
}

// The pairs of a new box, and of a box that left its leaf's room, are looked for through the ray
// grid, or by our own walks of Bullet's trees where the grid cannot answer. In a tree grown lopsided (a row of boxes joined in order, deeper than the 64
// nodes Bullet's own walk starts with room for) they find what Bullet's walks find, in the same
// order and counted alike: the balls dropped on the row come to rest the same to the bit, and a
// kinematic box driven along it meets the same balls with Bullet's counts the same.
TEST_F(PhysicsTest, ANewBoxMeetsWhatBulletsOwnWalkWouldInTheSameOrder) {
    struct Run {
        std::vector<std::pair<int, int>> pairs;
        std::vector<int> new_pairs;
        std::vector<float> poses;
        int depth = 0;
        std::set<int> met;              // what the pusher met
        std::vector<unsigned> updates;  // Bullet's counts of boxes set and of those that left their room
    };
    auto play = [&](bool ours) {
        start_engine();
        Run out;
        for (int i = 0; i < 400; ++i) box("Step" + std::to_string(i), {i * 0.9f, 0, 0});
        auto* world = physics::detail::World::current();
        auto& bp = static_cast<physics::detail::RayGridBroadphase&>(*world->bullet().getBroadphase());
        bp.set_own_walks(ours);
        auto note = [&] {
            (void)physics::raycast({0, 50, 0}, {0, -1, 0}, 1);  // the world takes in what waits
            out.new_pairs.push_back(bp.m_newpairs);
            btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i)
                out.pairs.emplace_back(pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid());
        };
        note();
        out.depth = btDbvt::maxdepth(bp.m_sets[0].m_root);
        std::vector<GameObject*> balls;
        for (int wave = 0; wave < 3; ++wave) {
            // Each ball overlaps one or two steps as it joins.
            for (int i = 0; i < 40; ++i)
                balls.push_back(&ball("Ball" + std::to_string(wave) + "-" + std::to_string(i), {i * 9.0f + wave * 0.3f, 0.9f, 0}));
            note();
            for (int s = 0; s < 20; ++s) {
                step();
                for (GameObject* b : balls) {
                    const Vec3 p = b->transform().position();
                    out.poses.insert(out.poses.end(), {p.x, p.y, p.z});
                }
            }
            note();
        }
        // A kinematic box driven along the row leaves its leaf's room every few steps, and each
        // time the trees are walked for what it meets.
        GameObject& pusher = box("Pusher", {0, 0.6f, 0}, {0.5f, 0.5f, 0.5f}, true);
        pusher.get_component<Rigidbody>()->set_is_kinematic(true);
        step();
        const btBroadphaseProxy* pushed = nullptr;
        btCollisionObjectArray& objects = world->bullet().getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i)
            if (objects[i]->getUserIndex() == physics::detail::kBodyTag &&
                static_cast<const physics::detail::BodyRec*>(objects[i]->getUserPointer())->go == &pusher)
                pushed = objects[i]->getBroadphaseHandle();
        EXPECT_NE(pushed, nullptr);
        for (int s = 1; s < 60; ++s) {
            pusher.transform().set_position({0.6f * static_cast<float>(s), 0.6f, 0});
            step();
            note();
            out.updates.insert(out.updates.end(), {bp.m_updates_call, bp.m_updates_done});
            btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i) {
                if (pairs[i].m_pProxy0 == pushed) out.met.insert(pairs[i].m_pProxy1->getUid());
                if (pairs[i].m_pProxy1 == pushed) out.met.insert(pairs[i].m_pProxy0->getUid());
            }
        }
        return out;
    };
    const Run ours = play(true);
    const Run bullets = play(false);
    EXPECT_GT(bullets.met.size(), 8u);  // the balls the pusher met, found by the walks of its moves
    EXPECT_EQ(ours.met, bullets.met);
    EXPECT_EQ(ours.updates, bullets.updates);
    EXPECT_GT(bullets.depth, 64);
    EXPECT_EQ(ours.depth, bullets.depth);
    EXPECT_EQ(ours.new_pairs, bullets.new_pairs);
    EXPECT_GT(bullets.new_pairs[1], 40);  // the first wave's balls met steps as they joined
    EXPECT_EQ(ours.pairs, bullets.pairs);
    EXPECT_FALSE(bullets.pairs.empty());
    EXPECT_TRUE(ours.poses == bullets.poses);
}

// Two surfaces at the same distance: the collider registered first is hit, in whichever order the
// boxes were made and wherever the broadphase keeps them.
TEST_F(PhysicsTest, OfTwoSurfacesAtTheSameDistanceTheFirstRegisteredIsHit) {
    for (bool a_first : {true, false}) {
        GameObject* a = nullptr;
        GameObject* b = nullptr;
        if (a_first) {
            a = &box("A", {0, 0, 5});
            b = &box("B", {0, 0, 5});
        } else {
            b = &box("B", {0, 0, 5});
            a = &box("A", {0, 0, 5});
        }
        step();
        for (float length : {20.f, 2000.f}) {  // the grid's ray and the trees' ray
            auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, length);
            ASSERT_TRUE(hit);
            EXPECT_EQ(&hit->collider->game_object(), a_first ? a : b) << length;
        }
        engine::destroy(a);
        engine::destroy(b);
        step();
    }
}

}  // namespace
}  // namespace physics_test

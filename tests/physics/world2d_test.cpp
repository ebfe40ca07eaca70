// 2D colliders: they follow their transforms (a rotating parent included), and "2D collision
// begins" comes once per new overlap, again after a collider is disabled and enabled.
#include "tests/physics/physics_fixture.h"

namespace physics_test {
namespace {

class Physics2DTest : public PhysicsTest {
protected:
    GameObject& square(const std::string& name, Vec3 at, Transform* parent = nullptr, float size = 1) {
        GameObject& go = object(name, at, parent);
        go.add_component<BoxCollider2D>()->size = {size, size, 0};
        return go;
    }
    std::vector<std::string> heard_2d(const ContactProbe& p) {
        std::vector<std::string> out;
        for (auto& h : p.heard)
            if (h.kind == Heard::Collision2D) out.push_back(h.other);
        return out;
    }
};

TEST_F(Physics2DTest, OverlapBeginsOnceAndAgainWhenAColliderIsEnabledAgain) {
    GameObject& pointer = square("Pointer", {0, 0, 0});
    GameObject& sector = square("Sector", {0.5f, 0.5f, 0});
    ContactProbe& on_pointer = probe(pointer);
    ContactProbe& on_sector = probe(sector);
    run(0.5);
    EXPECT_EQ(heard_2d(on_pointer), std::vector<std::string>{"Sector"});
    EXPECT_EQ(heard_2d(on_sector), std::vector<std::string>{"Pointer"});
    // As a spin does: the sector colliders go off, and come back on while still overlapping.
    auto* c = sector.get_component<BoxCollider2D>();
    c->set_enabled(false);
    run(0.5);
    EXPECT_EQ(heard_2d(on_pointer).size(), 1u);
    c->set_enabled(true);
    step();
    EXPECT_EQ(heard_2d(on_pointer).size(), 2u);
    // Moved apart and back: a new overlap.
    sector.transform().set_position({3, 0, 0});
    step();
    sector.transform().set_position({0.9f, 0, 0});
    step();
    EXPECT_EQ(heard_2d(on_pointer).size(), 3u);
    // Nothing 3D is heard of.
    EXPECT_EQ(on_pointer.count(Heard::Collision) + on_pointer.count(Heard::Trigger), 0);
}

TEST_F(Physics2DTest, CollidersFollowARotatingBodyAndReportItsObject) {
    // A wheel turning at 90 degrees a second under a fixed pointer at the top; its sectors sit on
    // children at the four quarters.
    GameObject& wheel = object("Wheel", {0, 0, 0});
    auto* rb = wheel.add_component<Rigidbody2D>();
    square("S0", {2, 0, 0}, &wheel.transform(), 0.5f);
    square("S1", {0, 2, 0}, &wheel.transform(), 0.5f);
    square("S2", {-2, 0, 0}, &wheel.transform(), 0.5f);
    square("S3", {0, -2, 0}, &wheel.transform(), 0.5f);
    GameObject& pointer = object("Pointer", {0, 2, 0});
    pointer.add_component<CircleCollider2D>()->radius = 0.1f;
    ContactProbe& on_pointer = probe(pointer);
    ContactProbe& on_wheel = probe(wheel);
    rb->angular_velocity = 90;
    run(3.1);
    EXPECT_EQ(heard_2d(on_pointer), (std::vector<std::string>{"S1", "S0", "S3", "S2"}));
    // The body's object hears of every contact of its colliders.
    EXPECT_EQ(heard_2d(on_wheel), (std::vector<std::string>{"Pointer", "Pointer", "Pointer", "Pointer"}));
    EXPECT_NEAR(wheel.transform().euler_angles().z, 279, 1.5f);
}

TEST_F(Physics2DTest, CollidersOfOneBodyNeverMeet) {
    struct Case {
        const char* why;
        bool body;
        size_t heard;
    } cases[] = {{"under one body", true, 0}, {"each on its own", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameObject& root = square("Root", {0, 0, 0});
        if (c.body) root.add_component<Rigidbody2D>();
        square("Child", {0.5f, 0, 0}, &root.transform());
        ContactProbe& p = probe(root);
        run(0.2);
        EXPECT_EQ(heard_2d(p).size(), c.heard);
        engine_->destroy(root);
        step();
    }
}

TEST_F(Physics2DTest, ScaleAndSizeChangesReshapeTheCollider) {
    GameObject& a = square("A", {0, 0, 0});
    GameObject& b = object("B", {3, 0, 0});
    auto* circle = b.add_component<CircleCollider2D>();
    ContactProbe& p = probe(a);
    run(0.2);
    EXPECT_TRUE(heard_2d(p).empty());
    circle->radius = 3;
    step();
    EXPECT_EQ(heard_2d(p).size(), 1u);
    circle->radius = 0.5f;
    step();
    a.transform().set_local_scale({6, 1, 1});  // half width 3 reaches the circle at 2.5..3.5
    step();
    EXPECT_EQ(heard_2d(p).size(), 2u);
}

}  // namespace
}  // namespace physics_test

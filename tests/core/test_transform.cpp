// World poses of a three-level hierarchy after each kind of change, read right after the change:
// every row reads the poses first, so an answer kept from before the change would show.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "fixture.h"

using namespace engine;
using coretest::EngineTest;

namespace {
void expect_near(Vec3 got, Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}
}  // namespace

TEST_F(EngineTest, WorldPosesFollowEveryChangeAboveThem) {
    struct Tree {
        Transform *grand, *parent, *child, *other;
    };
    struct Row {
        const char* why;
        std::function<void(Tree&)> change;
        Vec3 child_position, child_forward, child_scale;
    };
    const Row rows[] = {
        {"the parent moves", [](Tree& t) { t.parent->set_local_position({0, 0, 6}); }, {11, 0, 6}, {0, 0, 1}, {1, 1, 1}},
        {"the grandparent turns", [](Tree& t) { t.grand->set_local_euler_angles({0, 90, 0}); }, {15, 0, -1},
         {1, 0, 0}, {1, 1, 1}},
        {"the grandparent grows", [](Tree& t) { t.grand->set_local_scale({2, 2, 2}); }, {12, 0, 10}, {0, 0, 1},
         {2, 2, 2}},
        {"the parent goes under another, keeping its local pose",
         [](Tree& t) { t.parent->set_parent(t.other, false); }, {1, 100, 5}, {0, 0, 1}, {1, 1, 1}},
        {"the parent goes under another, keeping its world pose, and that one moves",
         [](Tree& t) {
             t.parent->set_parent(t.other, true);
             EXPECT_NEAR(t.child->position().x, 11, 1e-4f);
             t.other->set_local_position({0, 101, 0});
         },
         {11, 1, 5}, {0, 0, 1}, {1, 1, 1}},
        {"the parent turns on itself", [](Tree& t) { t.parent->rotate({0, 90, 0}); }, {10, 0, 4}, {1, 0, 0},
         {1, 1, 1}},
        {"the grandparent is translated", [](Tree& t) { t.grand->translate({1, 0, 0}); }, {12, 0, 5}, {0, 0, 1},
         {1, 1, 1}},
        {"the child is placed in world space", [](Tree& t) { t.child->set_position({0, 0, 0}); }, {0, 0, 0},
         {0, 0, 1}, {1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Tree t;
        t.grand = &e.create_object("Grand").transform();
        t.grand->set_local_position({10, 0, 0});
        t.parent = &e.create_object("Parent", t.grand).transform();
        t.parent->set_local_position({0, 0, 5});
        t.child = &e.create_object("Child", t.parent).transform();
        t.child->set_local_position({1, 0, 0});
        t.other = &e.create_object("Other").transform();
        t.other->set_local_position({0, 100, 0});
        expect_near(t.child->position(), {11, 0, 5}, "before");
        expect_near(t.child->forward(), {0, 0, 1}, "before");
        expect_near(t.child->lossy_scale(), {1, 1, 1}, "before");
        expect_near(t.parent->position(), {10, 0, 5}, "before");

        // Whatever moved it, the child's watcher hears of it (the physics world relies on that).
        struct Counter final : TransformWatcher {
            int told = 0;
            void on_transform_changed(Transform&) override { ++told; }
        } watch;
        t.child->set_watcher(&watch);
        row.change(t);
        EXPECT_GT(watch.told, 0) << "the child's watcher";
        t.child->set_watcher(nullptr);
        expect_near(t.child->position(), row.child_position, "position");
        expect_near(t.child->forward(), row.child_forward, "forward");
        expect_near(t.child->lossy_scale(), row.child_scale, "scale");
        expect_near(t.child->transform_point({0, 0, 0}), row.child_position, "transform_point");
        expect_near(t.child->inverse_transform_point(row.child_position), {0, 0, 0}, "inverse_transform_point");
        for (Transform* x : {t.grand, t.other}) e.destroy(x->game_object());
        frames(1);
    }
}

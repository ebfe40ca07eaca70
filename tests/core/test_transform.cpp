// World poses of a three-level hierarchy after each kind of change, read right after the change:
// every row reads the poses first, so an answer kept from before the change would show.
#include <gtest/gtest.h>

#include <cstring>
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

// A child placed in world space keeps its world pose current instead of working it out again when
// next read. Each step's pose must agree to the bit with the one worked out anew from the same local
// pose, whether the child's pose was current before the step or not, and a
// watcher reading the pose while it is told of the change must already see the new one.
TEST_F(EngineTest, PlacingAChildInWorldSpaceKeepsItsPoseAsIfWorkedOutAnew) {
    Transform& parent = e.create_object("Parent").transform();
    parent.set_local_position({3.25f, -1.5f, 7.f});
    parent.set_local_euler_angles({10, 37, -4});
    parent.set_local_scale({1.5f, 0.75f, 2.f});
    Transform& child = e.create_object("Child", &parent).transform();
    struct Reader final : TransformWatcher {
        Transform::Pose seen{};
        void on_transform_changed(Transform& t) override { seen = t.world_pose(); }
    } reader;
    child.set_watcher(&reader);

    auto same = [](const Transform::Pose& a, const Transform::Pose& b, const char* what) {
        const float x[] = {a.position.x, a.position.y, a.position.z, a.rotation.x, a.rotation.y,
                           a.rotation.z, a.rotation.w, a.scale.x, a.scale.y, a.scale.z};
        const float y[] = {b.position.x, b.position.y, b.position.z, b.rotation.x, b.rotation.y,
                           b.rotation.z, b.rotation.w, b.scale.x, b.scale.y, b.scale.z};
        for (size_t i = 0; i < std::size(x); ++i) EXPECT_EQ(x[i], y[i]) << what << ", value " << i;
    };
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        const float f = static_cast<float>(step);
        // Every fourth step the parent moves, so the child's pose is not current before its change;
        // every third step the pose is not read between the two changes.
        if (step % 4 == 0) parent.set_local_position({3.25f + 0.1f * f, -1.5f, 7.f - 0.3f * f});
        if (step % 3 != 0) (void)child.position();
        child.set_position({0.37f * f, 1.1f - 0.05f * f, -2.f + 0.21f * f});
        same(reader.seen, child.world_pose(), "seen by the watcher after the move");
        if (step % 3 != 1) (void)child.position();
        child.set_rotation(Quat::euler({3.f * f, 11.f * f - 40.f, 0.5f * f}));
        same(reader.seen, child.world_pose(), "seen by the watcher after the turn");
        const Transform::Pose kept = child.world_pose();
        child.set_local_position(child.local_position());  // the same local pose, its world pose stale
        same(kept, child.world_pose(), "against the pose worked out anew");
    }
    child.set_watcher(nullptr);
}

// A turn through a memo must leave the transform to the bit as a plain turn leaves its twin, and
// must be skipped (no change stamped) only where it would change nothing. Each row changes both
// twins alike, places them and turns them to a target; the rows run on roots and on children of a
// moved, scaled parent (whose positions come back from local space unrounded), where the parent's
// turns count.
TEST_F(EngineTest, ATurnThroughAMemoIsSkippedOnlyWhereItWouldChangeNothing) {
    struct Row {
        const char* why;
        std::function<void(Transform& t)> before;  // on each twin, before it is placed
        Vec3 position, target, up;
        bool skipped_root, skipped_child;
    };
    const Vec3 up = Vec3::up();
    const auto nothing = [](Transform&) {};
    const auto turn_parent = [](Quat q) {
        return [q](Transform& t) {
            if (t.parent()) t.parent()->set_local_rotation(q);
        };
    };
    const Row rows[] = {
        {"the first turn", nothing, {0, 0, 0}, {0, 0, 10}, up, false, false},
        {"driving straight on", nothing, {0, 0, 1.5f}, {0, 0, 10}, up, true, true},
        {"and on", nothing, {0, 0, 2.75f}, {0, 0, 10}, up, true, true},
        // Half a turn about y: positions still come back unrounded, and so the direction is the same.
        {"the parent turns", turn_parent(Quat{0, 1, 0, 0}), {0, 0, 3}, {0, 0, 10}, up, true, false},
        {"the parent turns back", turn_parent(Quat::identity()), {0, 0, 3.5f}, {0, 0, 10}, up, true, false},
        {"straight on", nothing, {0, 0, 3.75f}, {0, 0, 10}, up, true, true},
        {"the parent is only moved", [](Transform& t) { if (t.parent()) t.parent()->translate({1, 0, 0}); },
         {0, 0, 4}, {0, 0, 10}, up, true, true},
        {"someone else turns it", [](Transform& t) { t.set_local_rotation(Quat::euler({0, 45, 0})); },
         {0, 0, 4.5f}, {0, 0, 10}, up, false, false},
        {"a new waypoint to the side", nothing, {0, 0, 5}, {8, 0, 5}, up, false, false},
        {"straight on to it", nothing, {1, 0, 5}, {8, 0, 5}, up, true, true},
        {"a target too close to turn to", nothing, {8, 0, 5}, {8, 0, 5}, up, true, true},
        {"a diagonal", nothing, {0, 0, 0}, {3, 0, 4}, up, false, false},
        {"the same direction, twice as far", nothing, {0, 0, 0}, {6, 0, 8}, up, true, true},
        {"another up", nothing, {0, 0, 0}, {6, 0, 8}, {0, 0.6f, 0.8f}, false, false},
        {"straight ahead along z", nothing, {0, 0, 0}, {0, 0, 10}, up, false, false},
        // Equal to the last direction, not the same bits, and it turns to other bits.
        {"the same, its x a negative zero", nothing, {0, 0, 0}, {-0.f, 0, 10}, up, false, false},
    };
    for (bool child : {false, true}) {
        SCOPED_TRACE(child ? "children" : "roots");
        Transform* parents[2] = {nullptr, nullptr};
        Transform* twins[2];
        for (int i = 0; i < 2; ++i) {
            if (child) {
                parents[i] = &e.create_object("Parent").transform();
                parents[i]->set_local_position({2, 1, -3});
                parents[i]->set_local_scale({2, 2, 2});
            }
            twins[i] = &e.create_object("Car", parents[i]).transform();
        }
        Transform& plain = *twins[0];
        Transform& memoed = *twins[1];
        LookAtMemo memo;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.why);
            for (Transform* t : twins) {
                row.before(*t);
                t->set_position(row.position);
            }
            plain.look_at(row.target, row.up);
            const uint64_t stamped = memoed.changed_at();
            memoed.look_at(row.target, row.up, memo);
            EXPECT_EQ(memoed.changed_at() == stamped, child ? row.skipped_child : row.skipped_root) << "skipped";
            const Quat a = plain.local_rotation(), b = memoed.local_rotation();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "local rotation";
            const Transform::Pose pa = plain.world_pose(), pb = memoed.world_pose();
            EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << "world pose";
        }
        for (Transform* t : twins) e.destroy(t->root().game_object());
        frames(1);
    }
}

// The broadphase the physics world gives Bullet, driven on its own beside Bullet's own: whatever way
// it finds a box's pairs, its pair list, counts and trees must stay Bullet's, call by call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/ray_grid.h"

namespace physics_test {
namespace {

using engine::physics::detail::RayGridBroadphase;

constexpr int kDynamic = 1, kStatic = 2;  // filter groups, as Bullet's world gives them

// One broadphase with its boxes' owners (the grid keeps its index on each owner).
struct Side {
    explicit Side(std::unique_ptr<btDbvtBroadphase> b) : bp(std::move(b)) {}
    std::unique_ptr<btDbvtBroadphase> bp;
    std::vector<std::unique_ptr<btCollisionObject>> owners;
    std::vector<btBroadphaseProxy*> proxies;  // nullptr: destroyed

    void add(const btVector3& lo, const btVector3& hi, bool dynamic, btDispatcher* d) {
        owners.push_back(std::make_unique<btCollisionObject>());
        proxies.push_back(bp->createProxy(
            lo, hi, BOX_SHAPE_PROXYTYPE, owners.back().get(), dynamic ? kDynamic : kStatic,
            dynamic ? btBroadphaseProxy::AllFilter : btBroadphaseProxy::AllFilter ^ kStatic, d));
    }
    // Everything a later pair or step could depend on.
    std::vector<long long> state() const {
        std::vector<long long> s{bp->m_newpairs,    bp->m_updates_call,     bp->m_updates_done,
                                 bp->m_needcleanup, bp->m_sets[0].m_leaves, bp->m_sets[1].m_leaves};
        const btBroadphasePairArray& pairs = bp->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            s.push_back(pairs[i].m_pProxy0->getUid());
            s.push_back(pairs[i].m_pProxy1->getUid());
        }
        return s;
    }
};

// Boxes of every size (some only on the grid's coarser levels, some in its list of wide ones) join,
// move by less than a leaf's margin, by a few units across the grid's cells, and far, and leave;
// some of them (few of the large ones) are of the dynamic group, so that a moved box meets none, one or
// several boxes its pairs are kept with. After every call the three sides agree: Bullet's own broadphase,
// ours finding pairs through the grid where it can, and ours walking the trees for every box.
TEST(Broadphase, PairsFoundThroughTheGridAreThoseOfBulletsWalksInOrderAndCount) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    std::vector<Side> sides;
    sides.emplace_back(std::make_unique<btDbvtBroadphase>());
    sides.emplace_back(std::make_unique<RayGridBroadphase>());
    sides.emplace_back(std::make_unique<RayGridBroadphase>());
    auto& through_grid = static_cast<RayGridBroadphase&>(*sides[1].bp);
    auto& walking = static_cast<RayGridBroadphase&>(*sides[2].bp);
    walking.set_grid_first(false);

    std::mt19937 rng(20261226);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto size_of = [&] {
        const float r = uniform(0, 1);
        return r < 0.8f    ? uniform(0.3f, 4)
               : r < 0.93f ? uniform(8, 40)
               : r < 0.98f ? uniform(60, 300)
                           : 5000.f;
    };
    struct Box {
        btVector3 lo, hi;
    };
    std::vector<Box> boxes;
    // Near the grid's cell edges (multiples of 8, and of 64) at either side of the origin.
    auto place = [&](float size) {
        const btVector3 c(std::round(uniform(-30, 30)) * 8 + uniform(-1.5f, 1.5f), uniform(-2, 2),
                          std::round(uniform(-30, 30)) * 8 + uniform(-1.5f, 1.5f));
        const btVector3 half(size / 2, std::min(size, 3.f) / 2, size * uniform(0.3f, 1) / 2);
        return Box{c - half, c + half};
    };
    auto agree = [&](const std::string& what) {
        const std::vector<long long> bullets = sides[0].state();
        for (size_t i = 1; i < sides.size(); ++i) {
            ASSERT_EQ(sides[i].state(), bullets) << what << ", side " << i;
            for (int set = 0; set < 2; ++set)
                ASSERT_EQ(btDbvt::maxdepth(sides[i].bp->m_sets[set].m_root),
                          btDbvt::maxdepth(sides[0].bp->m_sets[set].m_root))
                    << what << ", side " << i;
        }
    };
    auto add = [&] {
        const float size = size_of();
        const Box b = place(size);
        const bool dynamic = uniform(0, 1) < (size < 40 ? 0.3f : 0.02f);
        boxes.push_back(b);
        for (Side& s : sides) s.add(b.lo, b.hi, dynamic, &dispatcher);
    };
    for (int i = 0; i < 300; ++i) {
        add();
        agree("join " + std::to_string(i));
    }
    for (int round = 0; round < 60; ++round) {
        for (int k = 0; k < 40; ++k) {
            const size_t i = std::uniform_int_distribution<size_t>(0, boxes.size() - 1)(rng);
            if (!sides[0].proxies[i]) continue;
            Box& b = boxes[i];
            const float r = uniform(0, 1);
            if (r < 0.03f) {
                for (Side& s : sides) {
                    s.bp->destroyProxy(s.proxies[i], &dispatcher);
                    s.proxies[i] = nullptr;
                }
                agree("leave " + std::to_string(i));
                continue;
            }
            btVector3 by(0, 0, 0);
            if (r < 0.35f)
                by = btVector3(uniform(-0.04f, 0.04f), 0, uniform(-0.04f, 0.04f));  // within the margin
            else if (r < 0.9f)
                by = btVector3(uniform(-6, 6), uniform(-0.5f, 0.5f), uniform(-6, 6));
            else
                b = place(b.hi.x() - b.lo.x());
            b.lo += by;
            b.hi += by;
            for (Side& s : sides) s.bp->setAabb(s.proxies[i], b.lo, b.hi, &dispatcher);
            agree("round " + std::to_string(round) + ", move " + std::to_string(i));
        }
        for (int k = 0; k < 3; ++k) add();
        for (Side& s : sides) s.bp->calculateOverlappingPairs(&dispatcher);
        agree("collide " + std::to_string(round));
    }
    EXPECT_GT(sides[0].bp->getOverlappingPairCache()->getNumOverlappingPairs(), 20);
    EXPECT_GT(sides[0].bp->m_sets[1].m_leaves, 50);  // boxes left alone went to the fixed tree
    // Both ways were taken: through the grid for most boxes, walking for boxes with several pairs
    // to make and for those too wide for a grid query.
    EXPECT_GT(through_grid.pairs_found_through_grid(), 1000u);
    EXPECT_GT(through_grid.pairs_walked_for(), 50u);
    EXPECT_EQ(walking.pairs_found_through_grid(), 0u);

    for (Side& s : sides)
        for (btBroadphaseProxy*& p : s.proxies)
            if (p) s.bp->destroyProxy(p, &dispatcher);
}

}  // namespace
}  // namespace physics_test

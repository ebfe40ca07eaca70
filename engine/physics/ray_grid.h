// Where rays look for what they may hit, and where a box that moved looks for what it meets.
// Bullet's broadphase keeps its two trees for finding pairs; beside them this broadphase files every
// box in a grid over the ground plane (x and z), so that a short ray reads the one to four cells it
// crosses instead of walking a tree of every box in the world. Every box change goes through
// setAabb, so the grid is never behind the trees.
#pragma once

#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics::detail {

class RayGrid {
public:
    // Cells of the finest level are 8 units square, each level's 8 times the one below. A box goes
    // to the finest level where it lies in at most 4 by 4 cells; one larger than that everywhere
    // is kept in a list of its own that every query reads.
    static constexpr int kLevels = 3;
    static constexpr float kFinestCell = 8.f;
    static constexpr int kMaxSpan = 4;

    // A box is filed by the box its tree leaf holds, which holds the proxy's own box and may be
    // larger. Rays test the proxy's box; a box looking for what it meets tests leaves.
    void add(btDbvtProxy* proxy);
    void remove(btBroadphaseProxy* proxy);
    void moved(btDbvtProxy* proxy);  // after its box changed

    // Calls f(proxy, box min, box max) once for each box that overlaps [low, high], and for no other. A query box
    // over more than kMaxQueryCells cells of a level that holds boxes calls nothing and answers
    // false: a long ray walks the trees instead.
    static constexpr int kMaxQueryCells = 16;
    template <class F>
    bool each_overlapping(const btVector3& low, const btVector3& high, F&& f) {
        return visit(low, high, items_, std::forward<F>(f));
    }
    // The same for the boxes the proxies were last filed by (their leaves' boxes then), each of
    // which holds what its leaf holds now: f(proxy, filed min, filed max) for every proxy whose
    // leaf may overlap [low, high], and for some whose leaf no longer does.
    template <class F>
    bool each_filed_overlapping(const btVector3& low, const btVector3& high, F&& f) {
        return visit(low, high, filed_, std::forward<F>(f));
    }

    size_t size() const { return items_.size() - free_items_.size() - gone_items_.size(); }

    // While held (a scene unloading), boxes that go are only marked gone: the grid is filed anew
    // at most once, when the last hold ends, instead of again and again for what is still to go.
    void hold_filing_anew();
    void release_filing_anew();
    size_t gone() const { return gone_items_.size(); }  // marked gone, not yet free again
    size_t times_filed_anew() const { return times_filed_anew_; }

private:
    // A block of cells, inclusive.
    struct Cells {
        int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
        int64_t count() const { return (int64_t{x1} - x0 + 1) * (int64_t{z1} - z0 + 1); }
        bool fits() const { return x1 - x0 < kMaxSpan && z1 - z0 < kMaxSpan; }
        bool operator==(const Cells&) const = default;
    };
    // One cache line: a query reads the box, proxy and stamp of each item it meets.
    struct alignas(64) Item {
        btVector3 min, max;
        btBroadphaseProxy* proxy = nullptr;
        uint32_t stamp = 0;  // the last query that looked at it
        int level = -1;  // -1: in the wide list
        Cells cells;     // those it is filed in
    };
    // The box an item was filed by, beside the items so that rays read only theirs.
    struct Filed {
        btVector3 min, max;
    };
    struct Link {
        uint32_t item;
        uint32_t next;
    };
    // A cell's first item sits in its slot, the others in links after it: most cells hold one box,
    // and a query then reads no link.
    struct Slot {
        uint64_t key;
        uint32_t item;  // kNone: free slot
        uint32_t next;  // the link of the second item; kNone: none
    };
    // One level: open addressing, linear probing, deletion by shifting back (no tombstones), so
    // that cars driving from cell to cell never make the table grow.
    struct Level {
        float cell = 0;
        float inv_cell = 0;
        size_t items = 0;
        std::vector<Slot> slots;
        size_t used = 0;
    };
    static constexpr uint32_t kNone = ~uint32_t{0};

    static uint64_t key_of(int x, int z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    }
    // Tables take the low bits. Those of the product depend on z alone, and for one x they are a
    // permutation of z's (the multiplier is odd), so neighbouring cells of a column never collide;
    // the upper half folded in brings x into them. A multiply alone left every cell of a row in
    // one run of slots, and a full mix costs more than the probes it saves.
    static size_t hash_of(uint64_t key) {
        const uint64_t h = key * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
    Cells cells_of(const Level& l, const btVector3& min, const btVector3& max) const {
        return {cell_of(l, min.x()), cell_of(l, max.x()), cell_of(l, min.z()), cell_of(l, max.z())};
    }
    template <class Box, class F>
    bool visit(const btVector3& low, const btVector3& high, const std::vector<Box>& boxes, F&& f);
    void file(uint32_t index);
    void file_at(uint32_t index, size_t level, Cells cells);
    void unfile(uint32_t index);
    void link(Level& l, int x, int z, uint32_t index);
    void unlink(Level& l, int x, int z, uint32_t index);
    Slot* find(Level& l, uint64_t key);
    void erase(Level& l, Slot* slot);
    void reserve(size_t items);
    void resize(Level& l, size_t slots);  // a power of two, more than twice the cells in use
    uint32_t new_link(uint32_t item, uint32_t next);
    int cell_of(const Level& l, float v) const;

    std::array<Level, kLevels> levels_ = make_levels();
    std::vector<Item> items_;
    std::vector<Filed> filed_;  // one for each item
    std::vector<uint32_t> wide_at_;  // one for each item: its place in wide_ while it is there
    std::vector<uint32_t> free_items_;
    // A box that goes leaves its links where they are, marked gone (no proxy); queries pass over
    // them. Once there are enough of them, the levels are filed anew from the boxes left and the
    // gone ones' places are free again. A scene's unload so costs no table look-up per box.
    std::vector<uint32_t> gone_items_;
    size_t gone_links_ = 0, filed_links_ = 0;
    int holds_ = 0;
    size_t times_filed_anew_ = 0;
    bool due_to_file_again() const;
    void file_again();
    std::vector<Link> links_;
    std::vector<uint32_t> free_links_;
    std::vector<uint32_t> wide_;
    uint32_t query_ = 0;

    static std::array<Level, kLevels> make_levels();
};

// Walks a Bullet tree meeting its leaves in the order Bullet's own walks do (a node's children
// pushed first to second, so the second is looked into first), looking into a node only where
// `enter(its box)` says so and handing each leaf reached to `leaf`. Bullet's walks allocate once
// they pass 64 or 128 nodes; this one keeps 128 on the C stack and spills the rest into `spill`,
// which a caller that walks often keeps, so that a lopsided tree allocates only the first time.
template <class Enter, class Leaf>
void walk_tree(const btDbvt& tree, std::vector<const btDbvtNode*>& spill, Enter&& enter, Leaf&& leaf) {
    if (!tree.m_root) return;
    constexpr size_t kFixed = 128;
    const btDbvtNode* fixed[kFixed];
    const btDbvtNode** stack = fixed;
    size_t capacity = kFixed, depth = 0;
    stack[depth++] = tree.m_root;
    while (depth) {
        const btDbvtNode* n = stack[--depth];
        if (!enter(n->volume)) continue;
        if (n->isleaf()) {
            leaf(n);
            continue;
        }
        if (depth + 2 > capacity) {
            if (stack == fixed) spill.assign(fixed, fixed + depth);
            capacity *= 2;
            spill.resize(capacity);
            stack = spill.data();
        }
        stack[depth++] = n->childs[0];
        stack[depth++] = n->childs[1];
    }
}

// The broadphase Bullet is given: its own trees and pair finding unchanged, with the grid kept up
// to date beside them.
class RayGridBroadphase final : public btDbvtBroadphase {
public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    RayGrid& grid() { return grid_; }

    // setAabb with the box the proxy already has, for a box known not to have changed: the
    // bookkeeping btDbvtBroadphase::setAabb does for a box its leaf still holds (the proxy goes to
    // the front of the current stage's list, the update is counted), without the box's tests.
    // A proxy in the fixed set is left alone and answers false: its setAabb moves it to the
    // dynamic set, so the caller makes the full call.
    bool same_box_again(btBroadphaseProxy* proxy);

    // Tests: false leaves the overlaps of a new box, and of one that left its leaf's room, to
    // Bullet's own walks.
    void set_own_walks(bool on) { own_walks_ = on; }
    // Tests: false has our walks find every box's pairs, as when the grid cannot answer. Counts of
    // the boxes whose pairs were found through the grid, and of those whose pairs were walked for.
    void set_grid_first(bool on) { grid_first_ = on; }
    size_t pairs_found_through_grid() const { return through_grid_; }
    size_t pairs_walked_for() const { return walked_; }

private:
    void pairs_with(const btDbvt& set, const btDbvtVolume& box, btDbvtProxy* proxy);
    bool pairs_through_grid(const btDbvtVolume& box, btDbvtProxy* proxy);

    RayGrid grid_;
    std::vector<const btDbvtNode*> spill_;  // kept for walk_tree
    bool own_walks_ = true;
    bool grid_first_ = true;
    size_t through_grid_ = 0, walked_ = 0;
};

// The floor of v over the cell size, without a call into the maths library. Far outside any scene
// (and for a NaN) a box is clamped to the last cell; the grid then only finds too much.
inline int RayGrid::cell_of(const Level& l, float v) const {
    const float c = v * l.inv_cell;
    if (!(c > -1e9f)) return -1000000000;
    if (c > 1e9f) return 1000000000;
    const int i = static_cast<int>(c);
    return i - (c < static_cast<float>(i));
}

template <class Box, class F>
bool RayGrid::visit(const btVector3& low, const btVector3& high, const std::vector<Box>& boxes, F&& f) {
    std::array<Cells, kLevels> range;
    for (size_t i = 0; i < levels_.size(); ++i) {
        if (!levels_[i].items) continue;
        range[i] = cells_of(levels_[i], low, high);
        if (range[i].count() > kMaxQueryCells) return false;
    }
    if (++query_ == 0) {
        for (Item& it : items_) it.stamp = 0;
        query_ = 1;
    }
    auto overlaps = [&](const Box& b) {
        return !(b.min.x() > high.x() || b.max.x() < low.x() || b.min.y() > high.y() || b.max.y() < low.y() ||
                 b.min.z() > high.z() || b.max.z() < low.z());
    };
    for (uint32_t index : wide_) {
        const Box& b = boxes[index];
        if (overlaps(b)) f(items_[index].proxy, b.min, b.max);
    }
    for (size_t i = 0; i < levels_.size(); ++i) {
        Level& l = levels_[i];
        if (!l.items) continue;
        for (int x = range[i].x0; x <= range[i].x1; ++x)
            for (int z = range[i].z0; z <= range[i].z1; ++z) {
                const Slot* s = find(l, key_of(x, z));
                if (!s) continue;
                auto meet = [&](uint32_t index) {
                    Item& it = items_[index];
                    if (it.stamp == query_) return;
                    it.stamp = query_;
                    const Box& b = boxes[index];
                    if (it.proxy && overlaps(b)) f(it.proxy, b.min, b.max);
                };
                meet(s->item);
                for (uint32_t k = s->next; k != kNone; k = links_[k].next) meet(links_[k].item);
            }
    }
    return true;
}

}  // namespace engine::physics::detail

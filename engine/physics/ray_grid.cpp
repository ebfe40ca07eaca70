#include "engine/physics/ray_grid.h"

#include <algorithm>

namespace engine::physics::detail {

namespace {

// The grid's index of a box rides on its collision object (the project sets no third user index).
btCollisionObject* owner_of(const btBroadphaseProxy* proxy) {
    return static_cast<btCollisionObject*>(proxy->m_clientObject);
}

}  // namespace

std::array<RayGrid::Level, RayGrid::kLevels> RayGrid::make_levels() {
    std::array<Level, kLevels> levels;
    float cell = kFinestCell;
    for (Level& l : levels) {
        l.cell = cell;
        l.inv_cell = 1.f / cell;
        cell *= 8.f;
    }
    return levels;
}

void RayGrid::add(btDbvtProxy* proxy) {
    uint32_t index;
    if (!free_items_.empty()) {
        index = free_items_.back();
        free_items_.pop_back();
    } else {
        index = static_cast<uint32_t>(items_.size());
        items_.emplace_back();
        filed_.emplace_back();
        wide_at_.emplace_back();
    }
    owner_of(proxy)->setUserIndex3(static_cast<int>(index));
    Item& it = items_[index];
    it = Item{};
    it.proxy = proxy;
    it.min = proxy->m_aabbMin;
    it.max = proxy->m_aabbMax;
    filed_[index] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
    file(index);
    reserve(size());
}

void RayGrid::remove(btBroadphaseProxy* proxy) {
    const uint32_t index = static_cast<uint32_t>(owner_of(proxy)->getUserIndex3());
    owner_of(proxy)->setUserIndex3(-1);
    Item& it = items_[index];
    it.proxy = nullptr;
    if (it.level < 0) {
        unfile(index);
        free_items_.push_back(index);
        return;
    }
    const size_t links = static_cast<size_t>(it.cells.count());
    --levels_[static_cast<size_t>(it.level)].items;
    filed_links_ -= links;
    gone_links_ += links;
    gone_items_.push_back(index);
    if (!holds_ && due_to_file_again()) file_again();
}

// Filing anew clears every table, so it waits for gone links to outnumber both the links left and
// an eighth of the tables' slots: a few steps per box gone, however the world shrank.
bool RayGrid::due_to_file_again() const {
    size_t slots = 0;
    for (const Level& l : levels_) slots += l.slots.size();
    return gone_links_ > std::max(filed_links_, slots / 8);
}

void RayGrid::hold_filing_anew() { ++holds_; }

void RayGrid::release_filing_anew() {
    if (holds_ > 0 && --holds_ == 0 && due_to_file_again()) file_again();
}

void RayGrid::file_again() {
    ++times_filed_anew_;
    for (Level& l : levels_) {
        std::fill(l.slots.begin(), l.slots.end(), Slot{0, kNone, kNone});
        l.used = 0;
        l.items = 0;
    }
    links_.clear();
    free_links_.clear();
    filed_links_ = 0;
    gone_links_ = 0;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        Item& it = items_[i];
        if (it.proxy && it.level >= 0) file_at(i, static_cast<size_t>(it.level), it.cells);
    }
    for (uint32_t i : gone_items_) items_[i].level = -1;
    free_items_.insert(free_items_.end(), gone_items_.begin(), gone_items_.end());
    gone_items_.clear();
}

// A box that still lies in at most kMaxSpan cells of its level stays on that level; one that
// grew past it is filed anew. One that shrank is not moved down: queries only read a little more.
// Between two calls a leaf's box only shrinks, when its proxy moves to Bullet's fixed tree and the
// leaf there holds the proxy's own box: the cells filed for the larger one still hold it.
void RayGrid::moved(btDbvtProxy* proxy) {
    const uint32_t index = static_cast<uint32_t>(owner_of(proxy)->getUserIndex3());
    Item& it = items_[index];
    it.min = proxy->m_aabbMin;
    it.max = proxy->m_aabbMax;
    Filed& filed = filed_[index];
    const btDbvtVolume& leaf = proxy->leaf->volume;
    // Bullet sets every active box again at each step, mostly to what it was.
    if (filed.min == leaf.Mins() && filed.max == leaf.Maxs()) return;
    filed = {leaf.Mins(), leaf.Maxs()};
    if (it.level < 0) return;
    const size_t level = static_cast<size_t>(it.level);
    const Cells cells = cells_of(levels_[level], filed.min, filed.max);
    if (cells == it.cells) return;
    unfile(index);
    if (cells.fits())
        file_at(index, level, cells);
    else
        file(index);
}

void RayGrid::file(uint32_t index) {
    Item& it = items_[index];
    const Filed& filed = filed_[index];
    for (size_t i = 0; i < levels_.size(); ++i) {
        const Cells cells = cells_of(levels_[i], filed.min, filed.max);
        if (!cells.fits()) continue;
        file_at(index, i, cells);
        return;
    }
    it.level = -1;
    wide_at_[index] = static_cast<uint32_t>(wide_.size());
    wide_.push_back(index);
}

void RayGrid::file_at(uint32_t index, size_t level, Cells cells) {
    Item& it = items_[index];
    it.level = static_cast<int>(level);
    it.cells = cells;
    Level& l = levels_[level];
    ++l.items;
    filed_links_ += static_cast<size_t>(cells.count());
    for (int x = cells.x0; x <= cells.x1; ++x)
        for (int z = cells.z0; z <= cells.z1; ++z) link(l, x, z, index);
}

void RayGrid::unfile(uint32_t index) {
    Item& it = items_[index];
    if (it.level < 0) {
        const uint32_t last = wide_.back();
        wide_[wide_at_[index]] = last;
        wide_at_[last] = wide_at_[index];
        wide_.pop_back();
        return;
    }
    Level& l = levels_[static_cast<size_t>(it.level)];
    for (int x = it.cells.x0; x <= it.cells.x1; ++x)
        for (int z = it.cells.z0; z <= it.cells.z1; ++z) unlink(l, x, z, index);
    --l.items;
    filed_links_ -= static_cast<size_t>(it.cells.count());
    it.level = -1;
}

RayGrid::Slot* RayGrid::find(Level& l, uint64_t key) {
    if (l.slots.empty()) return nullptr;
    const size_t mask = l.slots.size() - 1;
    for (size_t i = hash_of(key) & mask;; i = (i + 1) & mask) {
        Slot& s = l.slots[i];
        if (s.item == kNone) return nullptr;
        if (s.key == key) return &s;
    }
}

uint32_t RayGrid::new_link(uint32_t item, uint32_t next) {
    if (!free_links_.empty()) {
        const uint32_t k = free_links_.back();
        free_links_.pop_back();
        links_[k] = {item, next};
        return k;
    }
    links_.push_back({item, next});
    return static_cast<uint32_t>(links_.size() - 1);
}

void RayGrid::link(Level& l, int x, int z, uint32_t index) {
    const uint64_t key = key_of(x, z);
    if (Slot* s = find(l, key)) {
        // The new item comes first, as it would at the head of a list.
        s->next = new_link(s->item, s->next);
        s->item = index;
        return;
    }
    if ((l.used + 1) * 2 > l.slots.size()) {
        // Grows only past what reserve() made room for (boxes much larger than their cells).
        resize(l, std::max<size_t>(64, l.slots.size() * 2));
    }
    const size_t mask = l.slots.size() - 1;
    size_t i = hash_of(key) & mask;
    while (l.slots[i].item != kNone) i = (i + 1) & mask;
    l.slots[i] = {key, index, kNone};
    ++l.used;
}

void RayGrid::unlink(Level& l, int x, int z, uint32_t index) {
    Slot* s = find(l, key_of(x, z));
    if (!s) return;
    if (s->item == index) {
        if (s->next == kNone) return erase(l, s);
        // The second item moves up into the slot.
        const uint32_t k = s->next;
        s->item = links_[k].item;
        s->next = links_[k].next;
        free_links_.push_back(k);
        return;
    }
    uint32_t* at = &s->next;
    while (*at != kNone && links_[*at].item != index) at = &links_[*at].next;
    if (*at == kNone) return;
    const uint32_t k = *at;
    *at = links_[k].next;
    free_links_.push_back(k);
}

// Linear probing without tombstones: the entries after the freed slot that could sit in it move up.
void RayGrid::erase(Level& l, Slot* slot) {
    const size_t mask = l.slots.size() - 1;
    size_t i = static_cast<size_t>(slot - l.slots.data());
    size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (l.slots[j].item == kNone) break;
        const size_t home = hash_of(l.slots[j].key) & mask;
        // Slot j may stay where it is when its home lies cyclically in (i, j].
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (stays) continue;
        l.slots[i] = l.slots[j];
        i = j;
    }
    l.slots[i].item = kNone;
    l.slots[i].next = kNone;
    --l.used;
}

// Made when a box is added, so that boxes moving about in a steady scene allocate nothing: links
// for each box to be filed in the most cells a level allows, and on each level a table with room
// for every box of the level to lie in four cells at half load (a box no larger than its level's
// cells never lies in more).
void RayGrid::reserve(size_t items) {
    const size_t links = items * kMaxSpan * kMaxSpan;
    if (links_.capacity() < links) links_.reserve(std::max(links, links_.capacity() * 2));
    if (free_links_.capacity() < links) free_links_.reserve(std::max(links, free_links_.capacity() * 2));
    for (Level& l : levels_) {
        if (!l.items) continue;
        size_t want = 64;
        while (want < l.items * 8) want *= 2;
        if (l.slots.size() < want) resize(l, want);
    }
}

void RayGrid::resize(Level& l, size_t slots) {
    std::vector<Slot> old(slots, Slot{0, kNone, kNone});
    old.swap(l.slots);
    l.used = 0;
    const size_t mask = l.slots.size() - 1;
    for (const Slot& s : old) {
        if (s.item == kNone) continue;
        size_t i = hash_of(s.key) & mask;
        while (l.slots[i].item != kNone) i = (i + 1) & mask;
        l.slots[i] = s;
        ++l.used;
    }
}

// Bullet's createProxy, with the new box's overlaps looked for by walk_tree: Bullet's walk here
// allocates past 64 nodes, which a tree grown lopsided by a scene's worth of boxes added in the
// file's order makes it do for most of them. Each leaf found goes on as Bullet's tree collider
// hands it on, pairs and count alike.
btBroadphaseProxy* RayGridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    btDbvtProxy* proxy;
    if (m_deferedcollide || !own_walks_) {
        proxy = static_cast<btDbvtProxy*>(
            btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
    } else {
        m_deferedcollide = true;  // Bullet's createProxy without its walk
        proxy = static_cast<btDbvtProxy*>(
            btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
        m_deferedcollide = false;
        const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
        if (!pairs_through_grid(box, proxy))
            for (const btDbvt& set : m_sets) pairs_with(set, box, proxy);
    }
    grid_.add(proxy);
    return proxy;
}

// What the two walks of pairs_with would do, found through the grid instead of the trees: the
// leaves a walk reaches are those whose boxes overlap `box` (each node's box holds its leaves'), and
// every one of them is counted. Only a leaf whose pair passes the filter makes a pair, and the
// order of the walks matters only between two such: then this answers false, having done nothing,
// and the caller walks. So it does when the box spans more cells than a grid query reads.
bool RayGridBroadphase::pairs_through_grid(const btDbvtVolume& box, btDbvtProxy* proxy) {
    if (!grid_first_) return false;
    int met = 0;
    btDbvtProxy* pair = nullptr;
    bool more_than_one = false;
    const bool read = grid_.each_filed_overlapping(
        box.Mins(), box.Maxs(), [&](btBroadphaseProxy* p, const btVector3&, const btVector3&) {
            auto* other = static_cast<btDbvtProxy*>(p);
            if (other == proxy || !Intersect(other->leaf->volume, box)) return;
            ++met;
            if (!m_paircache->needsBroadphaseCollision(other, proxy)) return;
            more_than_one = more_than_one || pair;
            pair = other;
        });
    if (!read || more_than_one) {
        ++walked_;
        return false;
    }
    ++through_grid_;
    if (pair) m_paircache->addOverlappingPair(pair, proxy);
    m_newpairs += met;
    return true;
}

// Each leaf of `set` whose box overlaps `box`, in Bullet's order, goes on as Bullet's tree collider
// hands it on: a pair with `proxy` (the tree's leaf first), counted. The proxy's own leaf is not.
void RayGridBroadphase::pairs_with(const btDbvt& set, const btDbvtVolume& box, btDbvtProxy* proxy) {
    walk_tree(
        set, spill_, [&](const btDbvtVolume& v) { return Intersect(v, box); },
        [&](const btDbvtNode* n) {
            if (n == proxy->leaf) return;
            m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(n->data), proxy);
            ++m_newpairs;
        });
}

void RayGridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    grid_.remove(proxy);
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

// Bullet's setAabb, with the walk for the pairs of a box that left its leaf's room done by
// walk_tree (a walk of a tree against one box, where Bullet's walks a tree against a tree): the
// fixed tree first, then the moving one, each against the leaf's new box, as Bullet's does.
// Bullet marks that it walks, and only then, by asking for a clean-up of the pairs.
void RayGridBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (m_deferedcollide || !own_walks_) {
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        grid_.moved(proxy);
        return;
    }
    const bool cleanup = m_needcleanup;
    m_needcleanup = false;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    if (m_needcleanup) {
        const btDbvtVolume box = proxy->leaf->volume;
        if (!pairs_through_grid(box, proxy)) {
            pairs_with(m_sets[1], box, proxy);
            pairs_with(m_sets[0], box, proxy);
        }
    }
    m_needcleanup = m_needcleanup || cleanup;
    grid_.moved(proxy);
}

// Bullet's stage lists are its own file's helpers; these are the same two steps. The order of a
// stage's list decides the order in which its proxies move to the fixed tree, so it is kept.
bool RayGridBroadphase::same_box_again(btBroadphaseProxy* absproxy) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->stage == STAGECOUNT) return false;
    ++m_updates_call;
    btDbvtProxy*& from = m_stageRoots[proxy->stage];
    if (proxy->links[0])
        proxy->links[0]->links[1] = proxy->links[1];
    else
        from = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->stage = m_stageCurrent;
    btDbvtProxy*& to = m_stageRoots[m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
    return true;
}

}  // namespace engine::physics::detail

/*
 * Keeps the thread's index of objects by tag, attaches components and maintains the transform tree
 * with its cached world poses. A tag write moves its object between index lists, which regain
 * scene order only when sorted. World setters convert through the parent to local values, then
 * stamp the change on the whole subtree; a child's pose is worked out again on a later read only
 * if that stamp is newer. Changes of activity, enabled state and parent reach the engine after the
 * object's own fields are set. Counters, stamp table and index are thread-local, so an object must
 * stay on one thread.
 */
#include "engine/core/gameobject.h"

#include "engine/core/engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace engine {

Component::~Component() = default;
GameObject::GameObject() {
    ++hierarchy_changes_;
    // The tag starts out untagged, which the index skips, so setting the owner is enough and
    // nothing has to be added yet.
    tag.owner_ = this;
}
GameObject::~GameObject() {
    ++hierarchy_changes_;
    TagIndex::remove(*this, tag.key_);
}

Tag& Tag::operator=(std::string text) {
    const uint64_t old = key_;
    // Compared before the text is moved away. Only a tag that belongs to an object counts, and
    // rewriting the same text leaves search_changes() alone.
    if (owner_ && text != text_) ++writes_;
    text_ = std::move(text);
    key_ = key_of(text_);
    if (owner_ && old != key_) {
        // key_ already holds the new key here, so the old one is passed in; add() reads key_ and
        // must therefore come after its update.
        TagIndex::remove(*owner_, old);
        TagIndex::add(*owner_);
    }
    return *this;
}

namespace {
// Objects freed after the thread's index is gone (at thread exit) have nothing to leave.
thread_local bool t_tag_index_gone = false;
}  // namespace

// The flag is a plain bool with no destructor of its own, so it can still be read by objects
// destroyed later in the thread's exit.
TagIndex::Lists::~Lists() { t_tag_index_gone = true; }

std::unordered_map<uint64_t, TagIndex::List>* TagIndex::lists() {
    if (t_tag_index_gone) return nullptr;
    thread_local Lists l;
    return &l.map;
}

TagIndex::List* TagIndex::find(uint64_t key) {
    auto* m = lists();
    if (!m) return nullptr;
    auto it = m->find(key);
    return it == m->end() ? nullptr : &it->second;
}

void TagIndex::add(GameObject& go) {
    const uint64_t key = go.tag.key_;
    if (key == Tag::kUntaggedKey) return;
    auto* m = lists();
    if (!m) return;
    // Creates the list on the first use of a key, whereas find() never does.
    List& l = (*m)[key];
    go.tag.slot_ = static_cast<uint32_t>(l.objects.size());
    l.objects.push_back(&go);
    l.sorted_stamp = 0;
}

void TagIndex::remove(GameObject& go, uint64_t key) {
    if (key == Tag::kUntaggedKey) return;
    List* l = find(key);
    if (!l) return;
    const uint32_t slot = go.tag.slot_;
    // The slot must really hold this object, so removing one that was never added, or was already
    // removed, does nothing.
    if (slot >= l->objects.size() || l->objects[slot] != &go) return;
    // The last entry fills the gap, which avoids shifting the rest: removing A from [A, B, C]
    // gives [C, B], and C's slot becomes 0. This breaks scene order, hence the reset of
    // sorted_stamp.
    l->objects[slot] = l->objects.back();
    l->objects[slot]->tag.slot_ = slot;
    l->objects.pop_back();
    l->sorted_stamp = 0;
}

void TagIndex::sort(List& l, uint64_t stamp) {
    // Objects outside this listing (templates, another engine's) go last, in any order.
    auto pos = [stamp](const GameObject* g) { return g->order_stamp_ == stamp ? g->order_pos_ : SIZE_MAX; };
    std::sort(l.objects.begin(), l.objects.end(), [&](const GameObject* a, const GameObject* b) { return pos(a) < pos(b); });
    // Sorting moved the entries, and remove() finds an object through its slot, so each slot is
    // written again.
    for (size_t i = 0; i < l.objects.size(); ++i) l.objects[i]->tag.slot_ = static_cast<uint32_t>(i);
    l.sorted_stamp = stamp;
}

bool TagIndex::listed(const GameObject& go, uint64_t stamp) { return go.order_stamp_ == stamp; }
void TagIndex::place(GameObject& go, uint64_t stamp, size_t pos) {
    go.order_stamp_ = stamp;
    go.order_pos_ = pos;
}

const std::string& Component::object_name() const { return go_->name; }
const std::string& Component::class_name() const { return class_->name; }

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    engine().component_enabled_changed(*this);
}

void Component::start_routine(Routine routine, const char* name) { engine().start_routine(*this, std::move(routine), name); }
void Component::stop_all_routines() { engine().stop_routines(*this); }
void Component::invoke(std::string_view op, float delay) { engine().schedule_delayed(*this, op, delay); }

void GameObject::set_active(bool on) {
    if (active_self_ == on) return;
    active_self_ = on;
    engine().refresh_activation(*this);
}

Component* GameObject::get_component(std::string_view class_name) const {
    for (auto& c : components_)
        if (c->class_->is_a(class_name)) return c.get();
    return nullptr;
}

Component* GameObject::add_component(const ClassInfo& cls) {
    // Thrown before anything is attached, so a failed call leaves the object as it was.
    if (!cls.create) throw std::logic_error("class " + cls.name + " cannot be created");
    auto c = cls.create();
    c->go_ = this;
    c->transform_ = transform_;
    c->class_ = &cls;
    // Taken before the move empties c. It stays valid when the vector grows, since only the owning
    // pointers move.
    Component* raw = c.get();
    components_.push_back(std::move(c));
    engine().on_component_added(*raw);
    return raw;
}

// Transform ------------------------------------------------------------------------------------

uint32_t Transform::take_slot() {
    StampTable& t = stamps_;
    uint32_t slot;
    if (t.free != ~uint32_t{0}) {
        slot = t.free;
        // A free slot's word holds the index of the next free slot, and ~0 ends the chain.
        t.free = static_cast<uint32_t>(t.at[slot]);
    } else {
        if (t.size == t.capacity) {
            if (t.capacity > UINT32_MAX / 2) throw std::length_error("too many transforms");
            const uint32_t capacity = t.capacity ? t.capacity * 2 : 1024;
            // The result goes into a local first: when realloc fails, the old block is still valid
            // and t.at must keep pointing at it. On success the block may have moved, so a pointer
            // from stamp_table() must not be held across this.
            auto* at = static_cast<uint64_t*>(std::realloc(t.at, sizeof(uint64_t) * capacity));
            if (!at) throw std::bad_alloc();
            t.at = at;
            t.capacity = capacity;
        }
        slot = t.size++;
    }
    // A reused slot still holds a free-chain link, which would read as a change count; 0 matches a
    // new transform's changed_at_.
    t.at[slot] = 0;
    ++t.live;
    return slot;
}

void Transform::give_back(uint32_t slot) {
    StampTable& t = stamps_;
    if (--t.live == 0) {
        std::free(t.at);
        t = StampTable{};
        return;
    }
    // Last returned, first reused: after giving back 5 and then 2, word 2 holds 5, and the next
    // two transforms get 2 and then 5.
    t.at[slot] = t.free;
    t.free = slot;
}

// Needs a parent; world_pose() answers for roots itself. Asking the parent recurses upwards until
// a current pose or a root is met. With no rotation, a parent at x = 10 with scale 2 puts a local
// x of 1 at 10 + 2 * 1 = 12.
void Transform::work_out_pose() const {
    const Pose p = parent_->world_pose();
    pose_ = {p.position + p.rotation * scale(p.scale, local_position_), p.rotation * local_rotation_,
             scale(p.scale, local_scale_)};
    pose_at_ = changes_;
}

// A child whose world pose was current keeps it current: only the part that changed is worked out
// again, with the expressions of work_out_pose, so it agrees to the bit with a pose worked out anew.
void Transform::set_position(Vec3 p) {
    if (!parent_) {
        local_position_ = p;
        touch();
        return;
    }
    const bool kept = pose_current();
    local_position_ = parent_->inverse_transform_point(p);
    // The shortcut below replaces the position alone, so pose_'s rotation and scale must already
    // be current. Otherwise the stamp leaves the whole pose to the next read.
    if (!kept) return touch();
    const Pose w = parent_->world_pose();
    // Built from the stored local position, not copied from p: rounding, or a parent scale of 0 on
    // an axis, can make the two differ.
    pose_.position = w.position + w.rotation * scale(w.scale, local_position_);
    touch_kept();
}

void Transform::set_rotation(Quat q) {
    if (!parent_) {
        local_rotation_ = q.normalized();
        touch();
        return;
    }
    const bool kept = pose_current();
    const Quat parent_rotation = parent_->rotation();
    local_rotation_ = (parent_rotation.inverse() * q).normalized();
    if (!kept) return touch();
    pose_.rotation = parent_rotation * local_rotation_;
    touch_kept();
}

Vec3 Transform::transform_point(Vec3 p) const {
    const Pose w = world_pose();
    return w.position + w.rotation * scale(w.scale, p);
}

Vec3 Transform::inverse_transform_point(Vec3 p) const {
    const Pose w = world_pose();
    Vec3 local = w.rotation.inverse() * (p - w.position);
    Vec3 s = w.scale;
    // An axis with scale 0 has no inverse and yields 0. With no rotation, a transform at x = 10
    // with scale 2 maps x = 12 to (12 - 10) / 2 = 1.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    return {div(local.x, s.x), div(local.y, s.y), div(local.z, s.z)};
}

void Transform::translate(Vec3 v, Space space) {
    const Pose w = world_pose();
    // Self turns v by the world rotation but does not scale it, so the distance moved is in world
    // units.
    set_position(w.position + (space == Space::Self ? w.rotation * v : v));
}

void Transform::rotate(Vec3 euler, Space space) {
    Quat r = Quat::euler(euler);
    if (space == Space::Self) {
        // Multiplying on the right turns about the transform's own axes, so the parent is not
        // needed; the World case multiplies on the left of the world rotation.
        local_rotation_ = (local_rotation_ * r).normalized();
        touch();
    } else {
        set_rotation(r * rotation());
    }
}

void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::angle_axis(degrees, axis);
    // Swings the offset from the point, keeping its length: 180 degrees about the y axis through x
    // = 5 takes x = 7 to x = 3. The same turn is then applied to the rotation.
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
    Vec3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is kept.
    if (d.sqr_magnitude() < 1e-12f) return;
    set_rotation(Quat::look_rotation(d, world_up));
}

namespace {
// Bit for bit: +0 and -0 are equal and turn differently. The same bits in give the same bits out.
template <class T>
bool same_bits(const T& a, const T& b) {
    using Words = std::array<uint32_t, sizeof(T) / 4>;
    return std::bit_cast<Words>(a) == std::bit_cast<Words>(b);
}
}  // namespace

// set_rotation's result depends on the rotation asked for and on the parent's world rotation
// alone, and the rotation asked for on the normalised direction and the up vector alone, so equal
// inputs give the local rotation the last turn gave.
// The world pose then needs no change either: kept or worked out, it is the parent's times it.
void Transform::look_at(Vec3 target, Vec3 world_up, LookAtMemo& memo) {
    const Vec3 d = target - position();
    if (d.sqr_magnitude() < 1e-12f) return;
    const Vec3 forward = d.normalized();
    const Quat parent_rotation = parent_ ? parent_->rotation() : Quat::identity();
    if (memo.turned_ == this && memo.parent_ == parent_ && same_bits(forward, memo.forward_) &&
        same_bits(world_up, memo.up_) && same_bits(parent_rotation, memo.parent_rotation_) &&
        same_bits(local_rotation_, memo.local_rotation_))
        return;
    set_rotation(Quat::look_rotation_of_normalized(forward, world_up));
    memo.turned_ = this;
    memo.parent_ = parent_;
    memo.forward_ = forward;
    memo.up_ = world_up;
    memo.parent_rotation_ = parent_rotation;
    // Read after the turn, because it records the result. Any other change to the local rotation
    // then makes the next comparison fail and the turn run again.
    memo.local_rotation_ = local_rotation_;
}

void Transform::set_parent(Transform* parent, bool world_position_stays) {
    if (parent == parent_ || parent == this) return;
    // Checked before anything is unlinked, so the throw leaves the tree intact.
    if (parent && parent->is_child_of(*this)) throw std::logic_error("set_parent: would make a cycle");
    // The world pose has to be read while the old parent is still linked.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossy_scale();
    GameObject& go = game_object();
    Scene* scene = go.scene();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (scene) {
        auto& roots = scene->roots;
        roots.erase(std::remove(roots.begin(), roots.end(), &go), roots.end());
    }
    parent_ = parent;
    ++GameObject::hierarchy_changes_;
    // Makes any pose cached under the old parent stale, so that set_position() and set_rotation()
    // below do not reuse parts of it.
    touch();
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (scene) {
        scene->roots.push_back(&go);
    }
    if (world_position_stays) {
        set_position(wp);
        set_rotation(wr);
        Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3::one();
        // Here a parent scale of 0 keeps the world value instead of giving 0: world 6 under parent
        // 2 becomes 3, under parent 0 it stays 6.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        local_scale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        touch();
    }
    // The new parent may differ in activity, so this object's state in the hierarchy is worked out
    // again, once links and pose are final.
    engine().refresh_activation(go);
}

// An empty path gives this transform, and "a/" gives the same as "a". The first child with a
// matching name is taken without going back: if two children are called "a", "a/b" searches only
// the first.
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->game_object().name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// A transform counts as a child of itself.
bool Transform::is_child_of(const Transform& t) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &t) return true;
    return false;
}

}  // namespace engine

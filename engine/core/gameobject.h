// Scene objects and transforms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/watched.h"

namespace engine {

class Scene;
struct ClassInfo;

enum class Space { World, Self };

class Transform;

// Told when a transform's world pose may have changed: its own local pose, scale or parent, or
// those of a transform above it. A transform has one watcher at most.
class TransformWatcher {
public:
    virtual void on_transform_changed(Transform& t) = 0;

protected:
    ~TransformWatcher() = default;
};

namespace detail {
// The table behind Transform::changed_at(slot). Free slots hold the next free one. Plain data, so
// that no thread-exit order can matter: the table goes when its thread's last transform does.
struct TransformStamps {
    uint64_t* at = nullptr;
    uint32_t size = 0, capacity = 0, live = 0;
    uint32_t free = ~uint32_t{0};
};
}  // namespace detail

class Transform;

// What a transform's last turn through Transform::look_at(target, up, memo) started from and
// left, for a caller that turns one transform again and again, mostly to the same direction (a car
// on a straight road). A turn is a chain of square roots and divisions: two normalisations, a
// matrix made a quaternion, the parent's rotation taken out. While the direction to the target
// (normalised), the up vector, the parent and its world rotation are those of the last turn, to
// the bit, and the local rotation is still the one that turn left, the turn would leave the same
// rotation again, and the transform is left as it is. One memo serves one transform.
class LookAtMemo {
private:
    friend class Transform;
    const Transform* turned_ = nullptr;  // none yet
    const Transform* parent_ = nullptr;
    Vec3 forward_, up_;
    Quat parent_rotation_, local_rotation_;
};

class Transform final : public Component {
public:
    // Local pose, relative to the parent.
    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p) {
        local_position_ = p;
        touch();
    }
    void set_local_rotation(Quat q) {
        local_rotation_ = q.normalized();
        touch();
    }
    void set_local_scale(Vec3 s) {
        local_scale_ = s;
        touch();
    }
    Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
    void set_local_euler_angles(Vec3 e) {
        local_rotation_ = Quat::euler(e);
        touch();
    }

    // World pose.
    struct Pose {
        Vec3 position;
        Quat rotation;
        Vec3 scale;  // lossy
    };
    // All three at once. A child keeps the last answer and works it out again only when it or a
    // transform above it has changed since.
    Pose world_pose() const {
        if (!parent_) return {local_position_, local_rotation_, local_scale_};
        if (!pose_current()) work_out_pose();
        return pose_;
    }
    Vec3 position() const { return world_pose().position; }
    Quat rotation() const { return world_pose().rotation; }
    Vec3 lossy_scale() const { return world_pose().scale; }
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(Vec3 e) { set_rotation(Quat::euler(e)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    void translate(Vec3 v, Space space = Space::Self);
    void rotate(Vec3 euler, Space space = Space::Self);
    void rotate_around(Vec3 point, Vec3 axis, float degrees);
    void look_at(Vec3 target, Vec3 world_up = Vec3::up());
    // The same turn, skipped when `memo` shows it would change nothing; no change is stamped then.
    void look_at(Vec3 target, Vec3 world_up, LookAtMemo& memo);
    void look_at(const Transform& target) { look_at(target.position()); }

    Vec3 transform_point(Vec3 p) const;
    Vec3 inverse_transform_point(Vec3 p) const;
    Vec3 transform_direction(Vec3 d) const { return rotation() * d; }
    Vec3 inverse_transform_direction(Vec3 d) const { return rotation().inverse() * d; }

    Transform* parent() const { return parent_; }
    // Keeps the world pose unless world_position_stays is false.
    void set_parent(Transform* parent, bool world_position_stays = true);
    size_t child_count() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    // Child path "a/b/c", by name, any activity.
    Transform* find(std::string_view path) const;
    Transform& root();
    bool is_child_of(const Transform& t) const;

    // When the world pose last may have changed: a change to the local pose, scale or parent of
    // this transform or of one above it, on a count of such changes kept over all transforms. A
    // world pose worked out when the count was c still holds while changed_at() <= c. A new
    // transform starts at 0.
    uint64_t changed_at() const { return changed_at_; }
    static uint64_t changes() { return changes_; }
    // changed_at() is also kept in a table of the thread's transforms, one word each, at the
    // transform's `stamp_slot()`. A reader that checks thousands of transforms a frame reads the
    // table, where transforms made one after another sit eight to a cache line, instead of a
    // cache line of each transform. A slot is the transform's while it lives; a transform lives
    // and dies on one thread, as the count of changes does.
    uint32_t stamp_slot() const { return slot_; }
    static uint64_t changed_at(uint32_t stamp_slot) { return stamps_.at[stamp_slot]; }
    // The table itself, indexed by slot; it moves when a transform is made.
    static const uint64_t* stamp_table() { return stamps_.at; }

    Transform() : slot_(take_slot()) {}
    ~Transform() override { give_back(slot_); }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    TransformWatcher* watcher() const { return watcher_; }
    void set_watcher(TransformWatcher* w) { watcher_ = w; }

private:
    void work_out_pose() const;
    bool pose_current() const { return pose_at_ != 0 && changed_at_ <= pose_at_; }
    // A change is stamped on the whole subtree at once, so that readers need not walk up.
    void touch() { mark(++changes_); }
    // A change after which pose_ is already the world pose: it is stamped current before anyone
    // told of the change can read it.
    void touch_kept() {
        pose_at_ = ++changes_;
        mark(changes_);
    }
    void mark(uint64_t count) {
        changed_at_ = count;
        stamps_.at[slot_] = count;
        if (watcher_) watcher_->on_transform_changed(*this);
        for (Transform* c : children_) c->mark(count);
    }
    inline static thread_local uint64_t changes_ = 0;
    using StampTable = detail::TransformStamps;
    inline static thread_local StampTable stamps_;
    static uint32_t take_slot();
    static void give_back(uint32_t slot);
    friend class GameObject;
    friend class Engine;
    friend class SceneLoader;
    Vec3 local_position_;
    Quat local_rotation_;
    Vec3 local_scale_ = Vec3::one();
    Transform* parent_ = nullptr;
    uint64_t changed_at_ = 0;
    uint32_t slot_;
    TransformWatcher* watcher_ = nullptr;
    mutable uint64_t pose_at_ = 0;  // changes() when pose_ was worked out; 0: not yet
    mutable Pose pose_;
    std::vector<Transform*> children_;
};

// An object's tag. Writes go through here so that its key follows the text: a tag search works out
// the wanted tag's key once and compares keys, reading the text only where they match.
// FNV-1a over the bytes.
constexpr uint64_t tag_key(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// An object's tag also keeps the thread's tag index (objects by tag key) up to date.
class Tag {
public:
    Tag() : Tag(std::string(kUntagged)) {}
    explicit Tag(std::string text) : text_(std::move(text)), key_(key_of(text_)) {}
    // A copy belongs to no object.
    Tag(const Tag& o) : text_(o.text_), key_(o.key_) {}
    Tag& operator=(const Tag& o) { return *this = o.text_; }
    Tag& operator=(std::string text);
    Tag& operator=(const char* text) { return *this = std::string(text); }
    Tag& operator=(std::string_view text) { return *this = std::string(text); }

    operator const std::string&() const { return text_; }
    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    uint64_t key() const { return key_; }
    static constexpr uint64_t key_of(std::string_view text) { return tag_key(text); }

    friend bool operator==(const Tag& a, std::string_view b) { return a.text_ == b; }
    friend bool operator==(const Tag& a, const Tag& b) { return a.key_ == b.key_ && a.text_ == b.text_; }

    static constexpr std::string_view kUntagged = "Untagged";
    static constexpr uint64_t kUntaggedKey = tag_key(kUntagged);

private:
    friend class GameObject;
    friend struct TagIndex;
    std::string text_;
    uint64_t key_;
    inline static thread_local uint64_t writes_ = 0;  // writes that changed an object's tag
    GameObject* owner_ = nullptr;  // set once the object is made; an untagged object is not indexed
    uint32_t slot_ = 0;            // its place in its key's list
};

class GameObject final : public Object {
public:
    static constexpr const char* kTypeName = "GameObject";
    ~GameObject() override;

    std::string name;
    Tag tag;
    Watched<int> layer = 0;  // watched: the physics world mirrors it

    const std::string& object_name() const override { return name; }
    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool on);
    bool compare_tag(std::string_view t) const { return tag == t; }
    bool is_template() const { return is_template_; }
    // The template this object was copied from (every object of a copy's hierarchy), or 0.
    ObjectId template_origin() const { return template_origin_; }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    template <class T>
    T* get_component_in_parent() const;
    // First component whose class is or derives from `class_name`.
    Component* get_component(std::string_view class_name) const;

    template <class T>
    T* add_component();
    Component* add_component(const ClassInfo& cls);

    Scene* scene() const { return scene_; }

    // A count that moves whenever the scene order of objects may have changed: an object made or
    // deleted, a parent changed, a root kept across loads.
    static uint64_t hierarchy_changes() { return hierarchy_changes_; }
    // A count that moves whenever what a tag search finds may have changed: the scene order, an
    // object switched on or off in the hierarchy, a tag written.
    static uint64_t search_changes() { return hierarchy_changes_ + activity_changes_ + Tag::writes_; }

private:
    friend class Engine;
    friend class Transform;
    friend class SceneLoader;
    GameObject();
    inline static thread_local uint64_t hierarchy_changes_ = 0;
    inline static thread_local uint64_t activity_changes_ = 0;
    friend struct TagIndex;
    friend class Tag;
    // Where this object stood in the engine's scene order when it was last listed (order_stamp_
    // names that listing), so that an index list can be put in scene order.
    uint64_t order_stamp_ = 0;
    size_t order_pos_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool is_template_ = false;
    bool destroy_queued_ = false;
    ObjectId template_origin_ = 0;
};

template <class T>
T* Component::get_component() const {
    return go_->get_component<T>();
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (Transform* c : transform_->children())
        if (auto* t = c->game_object().get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    if (!include_inactive && !active_in_hierarchy_) return out;
    for (T* t : get_components<T>()) out.push_back(t);
    for (Transform* c : transform_->children())
        for (T* t : c->game_object().get_components_in_children<T>(include_inactive)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::get_component_in_parent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->game_object().get_component<T>()) return c;
    return nullptr;
}

// o if it is a game object, else null. GameObject is final, so its type is compared directly
// instead of through dynamic_cast's walk of the class tree: loads and unloads ask this of every
// object they reach.
inline GameObject* as_game_object(Object* o) {
    return o && typeid(*o) == typeid(GameObject) ? static_cast<GameObject*>(o) : nullptr;
}
// The object with this id if it is a game object (and still there), else null.
inline GameObject* find_game_object(ObjectId id) { return as_game_object(Object::find(id)); }

}  // namespace engine

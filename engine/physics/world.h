// Insides of the physics: the "physics" subsystem that owns the engine's Bullet and Box2D worlds.
// Game code uses engine/physics/physics.h; tests and benchmarks may look in here.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/gameobject.h"
#include "engine/core/subsystem.h"
#include "engine/physics/physics.h"
#include "engine/physics/world2d.h"

namespace engine::physics::detail {

enum class Motion : uint8_t { Static, Kinematic, Dynamic };

// What a collision object's user index says its user pointer is.
constexpr int kBodyTag = 1;
constexpr int kColliderTag = 2;
using ShapeKind = Collider::Shape;

// A transform's world pose and lossy scale, as the transform keeps them (Transform::world_pose).
struct Frame {
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
};
Frame frame_of(const Transform& t);

// What a collider's shape was built from; a change rebuilds the shape.
struct ShapeKey {
    Vec3 a;  // box size; radius, height, direction of the others
    Vec3 center;
    Vec3 scale;
    bool operator==(const ShapeKey&) const = default;
};

struct BodyRec;

// One registered collider. A solid collider under a body is a member of that body's shape; a
// trigger, a character controller or a collider without a body has a collision object of its own.
struct ColliderRec {
    Collider* c = nullptr;
    GameObject* go = nullptr;
    uint64_t seen = 0;  // Transform::changes() when its frame was last compared with its transform
    ShapeKey built;
    ShapeKind kind = ShapeKind::Box;
    uint32_t seq = 0;
    size_t index = 0;  // in World::colliders_
    bool member = false;
    bool placed = false;
    bool pending = false;
    bool trigger = false;  // as placed
    bool queued = false;   // in World::moved_colliders_
    uint32_t pending_at = 0, queued_at = 0;  // places in those lists (join / leave)
    int layer = 0;         // as last seen, 0..31
    int ignored = 0;       // pairs of it that are ignored
    BodyRec* body = nullptr;  // member: its body; own object: the body it reports
    ObjectId group = 0;       // colliders of one group never meet
    int child = -1;           // member: index in the body's compound, -1 when it is the body's shape
    Motion motion = Motion::Static;
    Vec3 offset;  // centre offset in the object's frame, scaled
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // own object only
    Frame pose;      // own object: object frame last pushed
    btTransform local;  // member: frame relative to the body
    // Member: WatchedFields::writes() when its trigger flag, layer and fields were last found as
    // placed and built. While no watched field has been written since, they still are, and a push
    // of its body need not read the collider. Placing it or building its shape forgets this.
    uint64_t settled_at = kNever;
    static constexpr uint64_t kNever = ~uint64_t{0};
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    GameObject* go = nullptr;
    uint64_t seen = 0;  // Transform::changes() when its pose was last compared with its transform
    size_t index = 0;
    bool kinematic = false;
    bool shape_dirty = false;
    bool single = false;  // the one member's shape is the body's shape
    bool queued = false;  // in World::moved_bodies_
    uint32_t dirty_at = 0, queued_at = 0;  // places in World::dirty_bodies_ and moved_bodies_
    // Kinematic only: Bullet's box for it was worked out from its present shape and pose, so the
    // step's own pass over the active boxes would find the same one. Anything that changes the
    // shape, or takes the body out of Bullet's world, clears it.
    bool box_current = false;
    std::vector<ColliderRec*> members;
    std::vector<ColliderRec*> attached;  // own-object colliders reporting this body
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> bt;
    Vec3 position;  // world pose last pushed or pulled
    Quat rotation;
    Vec3 pre_velocity;  // at the start of the step, for relative velocities
    Motion motion() const { return kinematic ? Motion::Kinematic : Motion::Dynamic; }
};

// A contact found in a step, resolved to ids before anything is told of it: callbacks may change
// the world.
struct ContactEvent {
    ObjectId collider_a = 0, collider_b = 0;
    ObjectId object_a = 0, object_b = 0;
    ObjectId body_a = 0, body_b = 0;  // objects of the bodies, 0 when none
    Vec3 point;
    Vec3 velocity_a, velocity_b;
    bool trigger = false;
};

class World;
class RayGrid;            // ray_grid.h
class RayGridBroadphase;

// Records of one kind that watch a transform, in the order they came. The first is kept in the
// watch itself: a transform nearly always has one collider and one body, and a moving car's
// transform tells them at every move, so they are read with the watch instead of from lists of
// their own elsewhere in memory.
template <class T>
class Watchers {
public:
    void add(T* p) {
        if (!first_)
            first_ = p;
        else
            rest_.push_back(p);
    }
    void remove(T* p) {
        if (first_ != p) {
            std::erase(rest_, p);
            return;
        }
        first_ = nullptr;
        if (rest_.empty()) return;
        first_ = rest_.front();
        rest_.erase(rest_.begin());
    }
    bool empty() const { return !first_; }
    template <class F>
    void each(F&& f) const {
        if (!first_) return;
        f(*first_);
        for (T* p : rest_) f(*p);
    }

private:
    T* first_ = nullptr;
    std::vector<T*> rest_;
};

// The records mirroring one transform. Told that the transform moved, it queues them, so that a
// sync looks only at what moved since the last one.
struct TransformWatch final : TransformWatcher {
    World* world = nullptr;
    Transform* transform = nullptr;
    Watchers<ColliderRec> colliders;
    Watchers<BodyRec> bodies;
    void on_transform_changed(Transform& t) override;
};

class World final : public Subsystem {
public:
    explicit World(Engine& engine);
    ~World() override;
    static World* current() { return current_; }

    void on_frame_begin() override;
    void on_fixed_step(float dt) override;
    void on_scene_unloading() override;
    void on_scene_unloaded() override;

    // Registration, from the components' on_enable / on_disable. Joining is deferred to flush();
    // leaving is immediate, so nothing refers to a component after it is gone.
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void add_body(Rigidbody& rb);
    void remove_body(Rigidbody& rb);
    // Joins what is due to join and rebuilds changed body shapes. Inline, as every ray's sync
    // calls it and nearly always finds nothing waiting.
    void flush() {
        if (!pending_bodies_.empty() || !pending_colliders_.empty() || !dirty_bodies_.empty()) join_waiting();
    }
    // flush(), then pushes transforms and shapes changed by code into the world: every record
    // when a watched field (a collider's shape fields, an object's layer) has been written since
    // the last sync, otherwise only those whose transforms moved.
    void sync();
    void queue_moved(ColliderRec& r);
    void queue_moved(BodyRec& b);

    // The phases of a fixed step, in order.
    void simulate(float dt);
    void pull();
    void gather();
    void dispatch();

    // Body state, for Rigidbody.
    void set_kinematic(BodyRec& b, bool on);
    void update_mass(BodyRec& b);
    void update_gravity(BodyRec& b);
    void update_damping(BodyRec& b);

    // Queries.
    std::vector<OverlapHit> overlap_sphere(Vec3 center, float radius, uint32_t mask, bool triggers);
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance, uint32_t mask,
                                      bool triggers, ObjectId skip_group = 0, bool sync_first = true);
    uint32_t move_controller(CharacterController& cc, Vec3 motion);
    // Many short rays inside one box, as a particle system's paths in a step: the broadphase is
    // walked once for the box, then each ray is cast among what it found. No sync.
    void ray_candidates(Vec3 low, Vec3 high, std::vector<const btBroadphaseProxy*>& out) const;
    std::optional<RaycastHit> raycast_among(const std::vector<const btBroadphaseProxy*>& candidates, Vec3 origin,
                                            Vec3 direction, float length, uint32_t mask, bool triggers,
                                            ObjectId skip_group) const;

    void set_layer_collision(int a, int b, bool collide);
    bool layers_collide(int a, int b) const { return (layer_mask_[static_cast<size_t>(a)] >> b) & 1u; }
    void ignore(Collider& a, Collider& b, bool on);
    Vec3 gravity() const { return gravity_; }
    void set_gravity(Vec3 g);

    // Contacts from outside the step (scenario commands) go through the same delivery.
    void deliver(const ContactEvent& e);
    void deliver_particle(ObjectId system, ObjectId other);
    ContactEvent event_for(GameObject& a, GameObject& b, bool trigger);

    // Whether two colliders may meet: layers and ignored pairs.
    bool pair_allowed(const ColliderRec& a, const ColliderRec& b) const;
    // Whether two collision objects may meet at all, by motion, group and trigger.
    bool objects_may_meet(const btCollisionObject& a, const btCollisionObject& b) const;
    ColliderRec* collider_at(const btCollisionObject* o, int child) const;

    btDiscreteDynamicsWorld& bullet() { return *world_; }
    const RayGrid& ray_grid() const;
    // For tests: off, the step works out every active box again, as Bullet's own step does.
    void set_keep_current_boxes(bool on) { keep_current_boxes_ = on; }
    // For tests: off, the step's passes over every object read every object, as Bullet's own do.
    void set_pass_over_resting(bool on) { pass_over_resting_ = on; }
    World2D& world2d() { return world2d_; }
    size_t new_contacts() const { return events_.size(); }
    // Forgets which pairs touch, so that every touching pair is new at the next gather.
    void forget_contacts() { touching_.clear(); }

private:
    struct Touch {
        uint64_t key;
        const btPersistentManifold* manifold;
        int point;
        ColliderRec* a;
        ColliderRec* b;
    };

    void place(ColliderRec& r);
    void unplace(ColliderRec& r);
    void rebuild(BodyRec& b);
    void build_shape(ColliderRec& r, Vec3 lossy);
    void add_own_object(ColliderRec& r);
    void wake_around(const btCollisionObject* o);
    void clean_pairs(btCollisionObject* o);
    void purge_contacts(uint32_t seq);
    void queue_pending(ColliderRec& r);
    void mark_dirty(BodyRec& b);
    void push_body(BodyRec& b);
    void push_own(ColliderRec& r);
    BodyRec* nearest_body(GameObject& go) const;
    ShapeKey key_of(const ColliderRec& r, Vec3 lossy) const;
    void mark_subtree(GameObject& go, BodyRec* b);
    void watch(ColliderRec& r);
    void watch(BodyRec& b);
    void unwatch(ColliderRec& r);
    void unwatch(BodyRec& b);
    TransformWatch& watch_of(Transform& t);
    TransformWatch* watch_on(const Transform& t) const;
    void drop_watch_if_unused(TransformWatch& w);
    btCollisionShape* empty_shape();
    void scan_particle_systems();
    void gather_particles(float dt);

    static thread_local World* current_;
    Engine& engine_;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<RayGridBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    bool keep_current_boxes_ = true;  // read by the Bullet world's step
    bool pass_over_resting_ = true;   // likewise
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btCompoundShape> empty_shape_;

    void join_waiting();  // flush()'s work, when something waits

    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<std::unique_ptr<BodyRec>> bodies_;
    // These lists and the two of moved records have empty places where a record left (join /
    // leave in records.h), so that a scene's worth leaving before a flush is not quadratic.
    bool moved_holes_ = false;  // a record left one of the moved lists since the last sync
    std::vector<ColliderRec*> pending_colliders_;
    std::vector<Rigidbody*> pending_bodies_;
    std::vector<BodyRec*> dirty_bodies_;
    std::vector<BodyRec*> dynamic_bodies_;  // those not kinematic: all that wake_around can wake
    // The watches, each reached from its transform (Transform::watcher()); one let go is kept, with
    // the room its lists have, for the next transform watched.
    std::vector<std::unique_ptr<TransformWatch>> watches_;
    std::vector<TransformWatch*> free_watches_;
    std::vector<ColliderRec*> moved_colliders_;
    std::vector<BodyRec*> moved_bodies_;
    uint64_t synced_writes_ = ~uint64_t{0};  // WatchedFields::writes() at the last sync
    // Shapes replaced since the last flush; Bullet may point at them until then.
    std::vector<std::unique_ptr<btCollisionShape>> retired_;
    std::vector<std::unique_ptr<btCompoundShape>> retired_compounds_;
    uint32_t next_seq_ = 1;

    std::array<uint32_t, 32> layer_mask_;
    std::unordered_set<uint64_t> ignored_;
    Vec3 gravity_{0, -9.81f, 0};

    std::vector<Touch> touches_;
    std::vector<uint64_t> touching_;  // sorted keys of the pairs touching after the last gather
    std::vector<uint64_t> scratch_keys_;
    std::vector<ContactEvent> events_;
    std::vector<ContactEvent> delivering_;

    // Particle systems with collisions, found once a frame; their hits of this step.
    std::vector<ObjectId> particle_systems_;
    bool particles_scanned_ = false;
    double particle_time_ = 0;  // game time the particles' positions stand for
    double frame_time_ = 0;
    std::vector<std::pair<ObjectId, ObjectId>> particle_hits_;
    struct Stretch {
        Vec3 from, dir;
        float length;
        size_t particle;  // index in its system's particles
    };
    std::vector<Stretch> stretches_;
    std::vector<const btBroadphaseProxy*> candidates_;

    World2D world2d_;
};

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat to_quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

}  // namespace engine::physics::detail

// The 3D world: who is in it, and how transforms and shapes reach Bullet and come back.
#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "engine/core/engine.h"
#include "engine/physics/ray_grid.h"

namespace engine::physics::detail {

namespace {

constexpr float kMinExtent = 1e-3f;  // shapes never collapse below a millimetre

int layer_of(const GameObject& go) {
    // Code may set any integer; out of range counts as the default layer.
    const int layer = go.layer;
    return layer >= 0 && layer < 32 ? layer : 0;
}

Vec3 abs3(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

btTransform collider_transform(const ColliderRec& r, const Frame& f) {
    Quat q = r.kind == ShapeKind::Controller ? Quat::identity() : f.rotation;
    return btTransform(bt(q), bt(f.position + f.rotation * r.offset));
}

// Layers and ignored pairs between the children of compound bodies.
bool child_pair_allowed(const btCollisionShape* a, const btCollisionShape* b) {
    World* w = World::current();
    auto* ra = static_cast<const ColliderRec*>(a->getUserPointer());
    auto* rb = static_cast<const ColliderRec*>(b->getUserPointer());
    return !w || !ra || !rb || w->pair_allowed(*ra, *rb);
}

// Layers and ignored pairs between single-shape objects, every step; a pair that may no longer
// meet loses its contact points at once.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    if (World* w = World::current()) {
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        ColliderRec* ra = w->collider_at(a, -1);
        ColliderRec* rb = w->collider_at(b, -1);
        if (ra && rb && !w->pair_allowed(*ra, *rb)) {
            if (pair.m_algorithm) {
                pair.m_algorithm->~btCollisionAlgorithm();
                d.freeCollisionAlgorithm(pair.m_algorithm);
                pair.m_algorithm = nullptr;
            }
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

struct OverlapFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        World* w = World::current();
        return !w || w->objects_may_meet(*static_cast<btCollisionObject*>(p0->m_clientObject),
                                         *static_cast<btCollisionObject*>(p1->m_clientObject));
    }
};

const SubsystemRegistrar kRegistrar("physics", 20, [](Engine& e) { return std::make_unique<World>(e); });

}  // namespace

thread_local World* World::current_ = nullptr;

Frame frame_of(const Transform& t) {
    const Transform::Pose p = t.world_pose();
    return {p.position, p.rotation, p.scale};
}

namespace {

// Whether the world frame of `t` may differ from what it was when the change count was `count`.
bool moved_since(const Transform& t, uint64_t count) { return t.changed_at() > count; }

// key_of(r, r.built.scale) == r.built, without building the key: a record's kind never changes,
// so the parts of `a` a kind leaves at 0 stay 0.
inline bool same_fields(const ColliderRec& r) {
    const ShapeKey& k = r.built;
    // The key's scale is the one it was built with; only a NaN in it fails to compare equal.
    const bool scale_is_nan = std::isnan(k.scale.x) || std::isnan(k.scale.y) || std::isnan(k.scale.z);
    if (!(r.c->center == k.center) || scale_is_nan) return false;
    switch (r.kind) {
        case ShapeKind::Box: return static_cast<const BoxCollider*>(r.c)->size == k.a;
        case ShapeKind::Sphere: return static_cast<const SphereCollider*>(r.c)->radius == k.a.x;
        case ShapeKind::Capsule: {
            auto* c = static_cast<const CapsuleCollider*>(r.c);
            return c->radius == k.a.x && c->height == k.a.y && static_cast<float>(c->direction) == k.a.z;
        }
        case ShapeKind::Controller: {
            auto* c = static_cast<const CharacterController*>(r.c);
            return c->radius == k.a.x && c->height == k.a.y;
        }
    }
    return false;
}

// key_of(r, scale) == r.built, without building the key.
inline bool same_key(const ColliderRec& r, Vec3 scale) { return scale == r.built.scale && same_fields(r); }

// What push_own and push_body would find nothing to do for: the same trigger flag, layer and
// fields, and no transform change since the record was last compared. Most records, most syncs.
inline bool own_unchanged(const ColliderRec& r) {
    const bool trigger = r.kind != ShapeKind::Controller && r.c->is_trigger;
    return trigger == r.trigger && layer_of(*r.go) == r.layer && !moved_since(r.go->transform(), r.seen) &&
           same_fields(r);
}

inline bool body_unchanged(const BodyRec& b) {
    if (moved_since(b.go->transform(), b.seen)) return false;
    for (const ColliderRec* m : b.members)
        if (m->c->is_trigger || layer_of(*m->go) != m->layer ||
            (m->go != b.go && moved_since(m->go->transform(), m->seen)) || !same_fields(*m))
            return false;
    return true;
}

// Whether a collision object rests: a plain collision object, static and asleep. The engine makes
// static colliders so and never wakes or re-flags one (Bullet's own activate() leaves static
// objects alone); it leaves the world as it came. Of the step's passes over every object, none has
// work for one: none is a rigid body to save the kinematic state of, none is active to have its box
// worked out, and the islands' passes give each the same tags again (island -1, companion -2, hit
// fraction 1), which it is given when it joins.
bool rests(const btCollisionObject& o) {
    return o.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o.isStaticObject() &&
           !o.isKinematicObject() && o.getActivationState() == ISLAND_SLEEPING;
}

// Bullet's islands' passes over the objects that do not rest, in the world's order; with
// `over_live` off (tests), Bullet's own passes over every object.
class IslandManager final : public btSimulationIslandManager {
public:
    IslandManager(const std::vector<btCollisionObject*>& live, const bool& over_live) : live_(live), over_live_(over_live) {}

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        if (!over_live_) return btSimulationIslandManager::updateActivationState(world, dispatcher);
        int index = 0;
        for (btCollisionObject* o : live_) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1.f);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld* world) override {
        if (!over_live_) return btSimulationIslandManager::storeIslandActivationState(world);
        int index = 0;
        btUnionFind& sets = getUnionFind();
        for (btCollisionObject* o : live_) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(sets.find(index));
                sets.getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

private:
    const std::vector<btCollisionObject*>& live_;
    const bool& over_live_;
};

// Bullet's world with two changes to its step, neither of which changes what the step computes:
// - Of the active boxes it works out again, a kinematic body's whose box is current
//   (BodyRec::box_current) is not, since it would come out the same; the broadphase gets the
//   calls an unchanged box gets.
// - Its passes over every object (saving kinematic states, working out active boxes, the islands'
//   tags) go over the objects that do not rest, in the world's order. A city's thousands of
//   static colliders are so not read four times a step.
class BulletWorld final : public btDiscreteDynamicsWorld {
public:
    BulletWorld(btDispatcher* dispatcher, RayGridBroadphase* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config, const bool& keep_current, const bool& over_live)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config),
          broadphase_(*broadphase),
          keep_(keep_current),
          over_live_(over_live) {
        // The base class owns its island manager and deletes it (through the virtual destructor).
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        void* room = btAlignedAlloc(sizeof(IslandManager), 16);
        m_islandManager = new (room) IslandManager(live_, over_live_);
    }

    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        joined(*o);
    }
    // Bullet removes a body through removeRigidBody, which bypasses removeCollisionObject.
    void removeCollisionObject(btCollisionObject* o) override {
        if (btRigidBody* body = btRigidBody::upcast(o)) return removeRigidBody(body);
        leaving(*o);
        btDiscreteDynamicsWorld::removeCollisionObject(o);
    }
    // A body out of the world has no box for the step to keep: whatever brings it back (a rebuild,
    // a switch between kinematic and dynamic) has it worked out anew.
    void removeRigidBody(btRigidBody* body) override {
        if (body->getUserIndex() == kBodyTag) static_cast<BodyRec*>(body->getUserPointer())->box_current = false;
        leaving(*body);
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }

    void saveKinematicState(btScalar dt) override {
        if (!over_live_) return btDiscreteDynamicsWorld::saveKinematicState(dt);
        put_live_in_order();
        for (btCollisionObject* o : live_)
            if (btRigidBody* body = btRigidBody::upcast(o))
                if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(dt);
    }

    void updateAabbs() override {
        auto update = [&](btCollisionObject* o) {
            if (!m_forceUpdateAllAabbs && !o->isActive()) return;
            if (keep_ && o->getUserIndex() == kBodyTag && static_cast<const BodyRec*>(o->getUserPointer())->box_current &&
                broadphase_.same_box_again(o->getBroadphaseHandle()))
                return;
            updateSingleAabb(o);
        };
        if (!over_live_ || m_forceUpdateAllAabbs) {
            for (int i = 0; i < m_collisionObjects.size(); ++i) update(m_collisionObjects[i]);
            return;
        }
        put_live_in_order();
        for (btCollisionObject* o : live_) update(o);
    }

    void calculateSimulationIslands() override {
        put_live_in_order();
        btDiscreteDynamicsWorld::calculateSimulationIslands();
    }

private:
    // An object's place in live_ rides on its second user index (-1: it rests).
    void joined(btCollisionObject& o) {
        if (rests(o)) {
            o.setUserIndex2(-1);
            o.setIslandTag(-1);
            o.setCompanionId(-2);
            o.setHitFraction(1.f);
            return;
        }
        // Bullet puts a new object at the end of its array: the list stays in order.
        o.setUserIndex2(static_cast<int>(live_.size()));
        live_.push_back(&o);
    }
    // Bullet moves its last object into the place of one that leaves, so the list's order goes
    // whenever an object leaves; it is put back in order before the next pass that reads it.
    void leaving(btCollisionObject& o) {
        in_order_ = false;
        const int at = o.getUserIndex2();
        if (at < 0 || static_cast<size_t>(at) >= live_.size() || live_[static_cast<size_t>(at)] != &o) return;
        btCollisionObject* last = live_.back();
        live_[static_cast<size_t>(at)] = last;
        last->setUserIndex2(at);
        live_.pop_back();
        o.setUserIndex2(-1);
    }
    void put_live_in_order() {
        if (in_order_) return;
        std::sort(live_.begin(), live_.end(),
                  [](const btCollisionObject* a, const btCollisionObject* b) { return a->getWorldArrayIndex() < b->getWorldArrayIndex(); });
        for (size_t i = 0; i < live_.size(); ++i) live_[i]->setUserIndex2(static_cast<int>(i));
        in_order_ = true;
    }

    RayGridBroadphase& broadphase_;
    const bool& keep_;
    const bool& over_live_;
    std::vector<btCollisionObject*> live_;  // the objects that do not rest
    bool in_order_ = true;
};

}  // namespace

World::World(Engine& engine) : engine_(engine) {
    // Bullet's pools of 4,096 contact manifolds and pair algorithms cost 3 ms to lay out for every
    // world; the busiest scene holds a few dozen. Beyond the pools Bullet takes from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    dispatcher_->setNearCallback(&near_callback);
    broadphase_ = std::make_unique<RayGridBroadphase>();
    // A moving box is kept in the broadphase tree stretched half its size ahead, so that debris,
    // crates and cars going a few metres a second re-enter the tree every few steps instead of at
    // every step. It only finds candidate pairs earlier; contacts still come from the shapes.
    broadphase_->m_prediction = 0.5f;
    filter_ = std::make_unique<OverlapFilter>();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<BulletWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get(),
                                           keep_current_boxes_, pass_over_resting_);
    world_->setGravity(bt(gravity_));
    // Static colliders change only when code moves them, and then their boxes are updated here.
    world_->setForceUpdateAllAabbs(false);
    layer_mask_.fill(~0u);
    current_ = this;
    // Bullet's hooks are process-wide; they ask the world of the calling thread, so they are set
    // once for every world of every thread.
    static std::once_flag hooks;
    std::call_once(hooks, [] {
        gCompoundChildShapePairCallback = &child_pair_allowed;
        gCompoundCompoundChildShapePairCallback = &child_pair_allowed;
    });
}

World::~World() {
    // Components are gone before subsystems; whatever is left is only Bullet's.
    for (auto& b : bodies_)
        if (b->bt->getBroadphaseHandle()) world_->removeRigidBody(b->bt.get());
    for (auto& r : colliders_)
        if (r->object && r->object->getBroadphaseHandle()) world_->removeCollisionObject(r->object.get());
    bodies_.clear();
    colliders_.clear();
    world_.reset();
    if (current_ == this) current_ = nullptr;
}

// Registration -------------------------------------------------------------------------------------

void World::add_collider(Collider& c) {
    if (c.rec_) return;
    auto r = std::make_unique<ColliderRec>();
    r->c = &c;
    r->go = &c.game_object();
    r->kind = c.shape_;
    if (!c.seq_) c.seq_ = next_seq_++;
    r->seq = c.seq_;
    for (uint64_t k : ignored_) r->ignored += key_has(k, r->seq);
    r->index = colliders_.size();
    c.rec_ = r.get();
    watch(*r);
    queue_pending(*r);
    colliders_.push_back(std::move(r));
}

void World::remove_collider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    if (r->member) {
        BodyRec& b = *r->body;
        wake_around(b.bt.get());
        std::erase(b.members, r);
        r->member = false;
        r->placed = false;
        rebuild(b);  // at once: the body's shape must not keep this collider's
    } else {
        unplace(*r);
    }
    purge_contacts(r->seq);
    leave_once(pending_colliders_, r, r->pending, r->pending_at);
    unwatch(*r);
    c.rec_ = nullptr;
    swap_remove(colliders_, *r);
}

void World::add_body(Rigidbody& rb) {
    if (!rb.rec_) join_once(pending_bodies_, &rb, rb.pending_, rb.pending_at_);
}

void World::queue_pending(ColliderRec& r) { join_once(pending_colliders_, &r, r.pending, r.pending_at); }

void World::mark_dirty(BodyRec& b) { join_once(dirty_bodies_, &b, b.shape_dirty, b.dirty_at); }

void World::remove_body(Rigidbody& rb) {
    leave_once(pending_bodies_, &rb, rb.pending_, rb.pending_at_);
    BodyRec* b = rb.rec_;
    if (!b) return;
    rb.velocity_ = to_vec(b->bt->getLinearVelocity());
    rb.angular_velocity_ = to_vec(b->bt->getAngularVelocity());
    wake_around(b->bt.get());
    world_->removeRigidBody(b->bt.get());
    if (!b->kinematic) std::erase(dynamic_bodies_, b);
    // Its colliders find another body, or stand alone, at the next flush.
    for (ColliderRec* m : b->members) {
        m->member = false;
        m->placed = false;
        m->body = nullptr;
        m->child = -1;
        queue_pending(*m);
    }
    auto attached = b->attached;
    for (ColliderRec* a : attached) {
        unplace(*a);
        queue_pending(*a);
    }
    leave_once(dirty_bodies_, b, b->shape_dirty, b->dirty_at);
    unwatch(*b);
    rb.rec_ = nullptr;
    swap_remove(bodies_, *b);
}

void World::join_waiting() {
    // Bodies first: the colliders under them are placed into them.
    std::vector<Rigidbody*> joining;
    joining.swap(pending_bodies_);
    for (Rigidbody* rb : joining) {
        if (!rb) continue;
        rb->pending_ = false;
        if (rb->rec_ || !rb->is_active_and_enabled()) continue;
        auto b = std::make_unique<BodyRec>();
        b->rb = rb;
        b->go = &rb->game_object();
        b->kinematic = rb->is_kinematic_;
        Frame f = frame_of(b->go->transform());
        b->position = f.position;
        b->rotation = f.rotation;
        b->seen = Transform::changes();
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, empty_shape(), btVector3(0, 0, 0));
        b->bt = std::make_unique<btRigidBody>(info);
        b->bt->setUserIndex(kBodyTag);
        b->bt->setUserPointer(b.get());
        btTransform x(bt(f.rotation), bt(f.position));
        b->bt->setWorldTransform(x);
        b->bt->setInterpolationWorldTransform(x);
        if (b->kinematic) {
            b->bt->setCollisionFlags(b->bt->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->bt->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            b->bt->setLinearVelocity(bt(rb->velocity_));
            b->bt->setAngularVelocity(bt(rb->angular_velocity_));
            dynamic_bodies_.push_back(b.get());
        }
        update_damping(*b);
        b->index = bodies_.size();
        rb->rec_ = b.get();
        mark_dirty(*b);
        mark_subtree(*b->go, b.get());
        watch(*b);
        bodies_.push_back(std::move(b));
    }
    while (!pending_colliders_.empty()) {
        std::vector<ColliderRec*> batch;
        batch.swap(pending_colliders_);
        for (ColliderRec* r : batch) {
            if (!r) continue;
            r->pending = false;
            place(*r);
        }
    }
    for (size_t i = 0; i < dirty_bodies_.size(); ++i)
        if (dirty_bodies_[i] && dirty_bodies_[i]->shape_dirty) rebuild(*dirty_bodies_[i]);
    dirty_bodies_.clear();
    retired_.clear();
}

btCollisionShape* World::empty_shape() {
    if (!empty_shape_) empty_shape_ = std::make_unique<btCompoundShape>(false, 0);
    return empty_shape_.get();
}

// Marks the registered colliders under a new body for placing; those under another body keep it.
void World::mark_subtree(GameObject& go, BodyRec* b) {
    if (auto* rb = go.get_component<Rigidbody>(); rb && rb->rec_ && rb->rec_ != b) return;
    for (auto& comp : go.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_) queue_pending(*c->rec_);
    for (Transform* t : go.transform().children()) mark_subtree(t->game_object(), b);
}

BodyRec* World::nearest_body(GameObject& go) const {
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (auto* rb = t->game_object().get_component<Rigidbody>(); rb && rb->rec_ && rb->is_active_and_enabled())
            return rb->rec_;
    return nullptr;
}

void World::place(ColliderRec& r) {
    r.settled_at = ColliderRec::kNever;
    if (!r.c->is_active_and_enabled()) return;
    BodyRec* target = nearest_body(*r.go);
    bool own = r.kind == ShapeKind::Controller || r.c->is_trigger;
    if (r.placed) {
        if (r.member && !own && r.body == target) return;
        unplace(r);
    }
    bool trigger = r.kind != ShapeKind::Controller && r.c->is_trigger;
    // A collider that turns into a trigger (or back) meets what it touches anew.
    if (trigger != r.trigger) purge_contacts(r.seq);
    r.trigger = trigger;
    r.layer = layer_of(*r.go);
    Frame f = frame_of(r.go->transform());
    build_shape(r, f.scale);
    r.seen = Transform::changes();
    r.body = target;
    r.placed = true;
    if (!own && target) {
        r.member = true;
        r.group = target->go->id();
        target->members.push_back(&r);
        mark_dirty(*target);
        return;
    }
    r.member = false;
    r.motion = target || r.kind == ShapeKind::Controller ? Motion::Kinematic : Motion::Static;
    r.group = target ? target->go->id() : r.go->id();
    if (target) target->attached.push_back(&r);
    r.pose = f;
    add_own_object(r);
}

// Takes a collider out of the world; a member leaves its body's shape at the next rebuild.
void World::unplace(ColliderRec& r) {
    if (!r.placed) return;
    if (r.member) {
        BodyRec& b = *r.body;
        std::erase(b.members, &r);
        mark_dirty(b);
    } else {
        if (r.body) std::erase(r.body->attached, &r);
        wake_around(r.object.get());
        world_->removeCollisionObject(r.object.get());
        r.object.reset();
    }
    r.member = false;
    r.placed = false;
    r.body = nullptr;
    r.child = -1;
}

void World::add_own_object(ColliderRec& r) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(r.shape.get());
    o->setUserIndex(kColliderTag);
    o->setUserPointer(&r);
    int flags = r.motion == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->forceActivationState(r.motion == Motion::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    o->setWorldTransform(collider_transform(r, r.pose));
    r.object = std::move(o);
    world_->addCollisionObject(r.object.get(), 1, -1);
}

ShapeKey World::key_of(const ColliderRec& r, Vec3 lossy) const {
    ShapeKey k;
    k.center = r.c->center;
    k.scale = lossy;
    switch (r.kind) {
        case ShapeKind::Box: k.a = static_cast<const BoxCollider*>(r.c)->size; break;
        case ShapeKind::Sphere: k.a = {static_cast<const SphereCollider*>(r.c)->radius, 0, 0}; break;
        case ShapeKind::Capsule: {
            auto* c = static_cast<const CapsuleCollider*>(r.c);
            k.a = {c->radius, c->height, static_cast<float>(c->direction)};
            break;
        }
        case ShapeKind::Controller: {
            auto* c = static_cast<const CharacterController*>(r.c);
            k.a = {c->radius, c->height, 0};
            break;
        }
    }
    return k;
}

// (Re)builds the collider's shape when what it is made of changed; the old shape stays alive until
// the end of the flush, since Bullet may still point at it.
void World::build_shape(ColliderRec& r, Vec3 lossy) {
    r.settled_at = ColliderRec::kNever;
    ShapeKey k = key_of(r, lossy);
    if (r.shape && k == r.built) return;
    r.built = k;
    Vec3 s = abs3(k.scale);
    std::unique_ptr<btCollisionShape> shape;
    switch (r.kind) {
        case ShapeKind::Box: {
            Vec3 h = abs3(scale(k.a, s)) * 0.5f;
            h = {std::max(h.x, kMinExtent), std::max(h.y, kMinExtent), std::max(h.z, kMinExtent)};
            auto box = std::make_unique<btBoxShape>(bt(h));
            box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
            shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            shape = std::make_unique<btSphereShape>(std::max(std::fabs(k.a.x) * std::max({s.x, s.y, s.z}), kMinExtent));
            break;
        case ShapeKind::Capsule:
        case ShapeKind::Controller: {
            // The axis from the scene; anything but 0, 1 or 2 (NaN included) is the Y axis.
            const float axis_value = k.a.z;
            int dir = r.kind != ShapeKind::Controller && axis_value >= 0 && axis_value < 3
                          ? static_cast<int>(axis_value)
                          : 1;
            float axis = dir == 0 ? s.x : dir == 1 ? s.y : s.z;
            float radial = dir == 0 ? std::max(s.y, s.z) : dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            float radius = std::max(std::fabs(k.a.x) * radial, kMinExtent);
            float cylinder = std::max(0.f, std::fabs(k.a.y) * axis - 2 * radius);
            if (dir == 0)
                shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (dir == 2)
                shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            else
                shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            break;
        }
    }
    shape->setUserPointer(&r);
    if (r.shape) retired_.push_back(std::move(r.shape));
    r.shape = std::move(shape);
    r.offset = scale(k.center, k.scale);
}

// A body's shape from its members: the one member's own shape when it sits at the body's origin,
// otherwise a compound. Re-adding the body lets the broadphase find its pairs again in the next
// step; contact tracking is by collider, so no contact begins twice for it.
void World::rebuild(BodyRec& b) {
    // A body is in the list of those to rebuild while, and only while, it is flagged.
    leave_once(dirty_bodies_, &b, b.shape_dirty, b.dirty_at);
    if (b.bt->getBroadphaseHandle()) world_->removeRigidBody(b.bt.get());
    if (b.compound) retired_compounds_.push_back(std::move(b.compound));
    btCollisionShape* shape;
    if (b.members.size() == 1 && b.members[0]->go == b.go && b.members[0]->offset == Vec3::zero()) {
        b.single = true;
        b.members[0]->child = -1;
        shape = b.members[0]->shape.get();
    } else {
        b.single = false;
        b.compound = std::make_unique<btCompoundShape>(b.members.size() > 8, static_cast<int>(b.members.size()));
        Frame bf = frame_of(b.go->transform());
        Quat inv = bf.rotation.inverse();
        for (size_t i = 0; i < b.members.size(); ++i) {
            ColliderRec& m = *b.members[i];
            Frame cf = m.go == b.go ? bf : frame_of(m.go->transform());
            m.local = btTransform(bt(inv * cf.rotation), bt(inv * (cf.position + cf.rotation * m.offset - bf.position)));
            m.child = static_cast<int>(i);
            b.compound->addChildShape(m.local, m.shape.get());
        }
        shape = b.compound.get();
    }
    b.bt->setCollisionShape(shape);
    update_mass(b);
    world_->addRigidBody(b.bt.get(), 1, -1);
    update_gravity(b);
    if (!b.kinematic) b.bt->activate(true);
}

// Bodies asleep around something that leaves or moves would otherwise hang in the air.
// Only a dynamic body can be woken (activate() leaves kinematic ones as they are), so while there
// are few, each is tested as the broadphase's box query would test it: its tree leaf's box against
// the object's box. Unloading a city then costs no tree query per collider.
void World::wake_around(const btCollisionObject* o) {
    const btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
    if (!proxy) return;
    constexpr size_t kWakeByList = 64;
    if (dynamic_bodies_.size() <= kWakeByList) {
        const btDbvtVolume bounds = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
        for (BodyRec* b : dynamic_bodies_) {
            const auto* p = static_cast<const btDbvtProxy*>(b->bt->getBroadphaseHandle());
            if (p && b->bt.get() != o && Intersect(p->leaf->volume, bounds)) b->bt->activate();
        }
        return;
    }
    struct Waker : btBroadphaseAabbCallback {
        const btCollisionObject* self;
        bool process(const btBroadphaseProxy* p) override {
            auto* other = static_cast<btCollisionObject*>(p->m_clientObject);
            if (other != self && other->getUserIndex() == kBodyTag) other->activate();
            return true;
        }
    } waker;
    waker.self = o;
    broadphase_->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, waker);
}

void World::clean_pairs(btCollisionObject* o) {
    if (o && o->getBroadphaseHandle())
        broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), dispatcher_.get());
}

ColliderRec* World::collider_at(const btCollisionObject* o, int child) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderTag) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyTag) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->single) return b->members.empty() ? nullptr : b->members[0];
    if (child < 0 || static_cast<size_t>(child) >= b->members.size()) return nullptr;
    return b->members[static_cast<size_t>(child)];
}

bool World::objects_may_meet(const btCollisionObject& a, const btCollisionObject& b) const {
    struct Info {
        Motion motion = Motion::Static;
        ObjectId group = 0;
        bool trigger = false;
    };
    auto info = [](const btCollisionObject& o) {
        Info i;
        if (o.getUserIndex() == kBodyTag) {
            auto* r = static_cast<const BodyRec*>(o.getUserPointer());
            i.motion = r->motion();
            i.group = r->go->id();
        } else if (o.getUserIndex() == kColliderTag) {
            auto* r = static_cast<const ColliderRec*>(o.getUserPointer());
            i.motion = r->motion;
            i.group = r->group;
            i.trigger = r->trigger;
        } else {
            i.motion = Motion::Dynamic;  // not ours: let it meet everything
        }
        return i;
    };
    Info ia = info(a), ib = info(b);
    if (ia.motion == Motion::Static && ib.motion == Motion::Static) return false;
    if (ia.group && ia.group == ib.group) return false;
    // Solid colliders meet only when one of them is moved by the physics.
    if (!ia.trigger && !ib.trigger && ia.motion != Motion::Dynamic && ib.motion != Motion::Dynamic) return false;
    return true;
}

bool World::pair_allowed(const ColliderRec& a, const ColliderRec& b) const {
    if (!layers_collide(a.layer, b.layer)) return false;
    return !(a.ignored && b.ignored && ignored_.count(pair_key(a.seq, b.seq)));
}

void World::purge_contacts(uint32_t seq) {
    std::erase_if(touching_, [seq](uint64_t k) { return key_has(k, seq); });
}

// Transforms in, poses out -----------------------------------------------------------------------------

// Only what changed since the last sync is pushed. While no watched field (shape fields, trigger
// flags, layers) has been written, only the records whose transforms told us they moved are
// looked at; after such a write every record is, and one whose transforms (and their parents)
// have not changed keeps its pose and has only its fields, layer and trigger flag compared.
void World::sync() {
    flush();
    if (moved_holes_) {
        std::erase(moved_colliders_, nullptr);
        std::erase(moved_bodies_, nullptr);
        moved_holes_ = false;
    }
    auto push_if_changed = [&](auto& rec) {
        if constexpr (std::is_same_v<std::decay_t<decltype(rec)>, BodyRec>) {
            if (!body_unchanged(rec)) push_body(rec);
        } else if (rec.placed && !rec.member && !own_unchanged(rec)) {
            push_own(rec);
        }
    };
    if (WatchedFields::writes() != synced_writes_) {
        for (auto& b : bodies_) push_if_changed(*b);
        for (auto& r : colliders_) push_if_changed(*r);
        synced_writes_ = WatchedFields::writes();
    } else if (!moved_colliders_.empty() || !moved_bodies_.empty()) {
        // A moved member moves its body's shape. In the order of a whole pass, so that Bullet
        // sees the same changes in the same order either way.
        for (ColliderRec* r : moved_colliders_)
            if (r->member && r->body) queue_moved(*r->body);
        // Mostly one moved car between two rays: a list of one is in order.
        auto by_index = [](const auto* a, const auto* b) { return a->index < b->index; };
        if (moved_bodies_.size() > 1) std::sort(moved_bodies_.begin(), moved_bodies_.end(), by_index);
        if (moved_colliders_.size() > 1) std::sort(moved_colliders_.begin(), moved_colliders_.end(), by_index);
        for (BodyRec* b : moved_bodies_) push_if_changed(*b);
        for (ColliderRec* r : moved_colliders_) push_if_changed(*r);
    }
    for (ColliderRec* r : moved_colliders_) r->queued = false;
    for (BodyRec* b : moved_bodies_) b->queued = false;
    moved_colliders_.clear();
    moved_bodies_.clear();
    flush();
    retired_.clear();
    retired_compounds_.clear();
}

// Watching transforms --------------------------------------------------------------------------------

// A member on its body's own object is not queued: the body is, by this same watch, and a member
// in the list would only queue its body again.
void TransformWatch::on_transform_changed(Transform&) {
    colliders.each([&](ColliderRec& r) {
        if (!(r.member && r.body->go == r.go)) world->queue_moved(r);
    });
    bodies.each([&](BodyRec& b) { world->queue_moved(b); });
}

// Inline: a moved car calls these from its transform's watcher, thousands of times a frame.
[[gnu::always_inline]] inline void World::queue_moved(ColliderRec& r) {
    join_once(moved_colliders_, &r, r.queued, r.queued_at);
}

[[gnu::always_inline]] inline void World::queue_moved(BodyRec& b) {
    join_once(moved_bodies_, &b, b.queued, b.queued_at);
}

// A transform's watcher is a TransformWatch when the physics watches it; the type is final, so
// comparing types is the cast. Another engine's world keeps its own watches.
TransformWatch* World::watch_on(const Transform& t) const {
    TransformWatcher* w = t.watcher();
    if (!w || typeid(*w) != typeid(TransformWatch)) return nullptr;
    auto* mine = static_cast<TransformWatch*>(w);
    return mine->world == this ? mine : nullptr;
}

TransformWatch& World::watch_of(Transform& t) {
    if (TransformWatch* w = watch_on(t)) return *w;
    TransformWatch* w;
    if (!free_watches_.empty()) {
        w = free_watches_.back();
        free_watches_.pop_back();
    } else {
        w = watches_.emplace_back(std::make_unique<TransformWatch>()).get();
        w->world = this;
    }
    w->transform = &t;
    t.set_watcher(w);
    return *w;
}

void World::drop_watch_if_unused(TransformWatch& w) {
    if (!w.colliders.empty() || !w.bodies.empty()) return;
    w.transform->set_watcher(nullptr);
    w.transform = nullptr;
    free_watches_.push_back(&w);
}

void World::watch(ColliderRec& r) { watch_of(r.go->transform()).colliders.add(&r); }
void World::watch(BodyRec& b) { watch_of(b.go->transform()).bodies.add(&b); }

void World::unwatch(ColliderRec& r) {
    if (TransformWatch* w = watch_on(r.go->transform())) {
        w->colliders.remove(&r);
        drop_watch_if_unused(*w);
    }
    if (leave_once(moved_colliders_, &r, r.queued, r.queued_at)) moved_holes_ = true;
}

void World::unwatch(BodyRec& b) {
    if (TransformWatch* w = watch_on(b.go->transform())) {
        w->bodies.remove(&b);
        drop_watch_if_unused(*w);
    }
    if (leave_once(moved_bodies_, &b, b.queued, b.queued_at)) moved_holes_ = true;
}

void World::push_body(BodyRec& b) {
    const uint64_t now = Transform::changes();
    const bool moved = moved_since(b.go->transform(), b.seen);
    bool reshape = false, moved_child = false, relayered = false;
    // The body's frame, read once: its members on its own object have it too.
    const Frame f = moved ? frame_of(b.go->transform()) : Frame{};
    const uint64_t writes = WatchedFields::writes();
    for (ColliderRec* m : b.members) {
        // Found as placed, and no watched field written since: then the collider, which a moved
        // car's push would otherwise read for its flag and fields alone, is not read.
        const bool settled = m->settled_at == writes;
        if (!settled) {
            if (m->c->is_trigger) {
                queue_pending(*m);
                continue;
            }
            int layer = layer_of(*m->go);
            if (layer != m->layer) {
                m->layer = layer;
                relayered = true;
            }
        }
        const bool on_body = m->go == b.go;
        const bool m_moved = on_body ? moved : moved_since(m->go->transform(), m->seen);
        m->seen = now;
        if (!m_moved) {
            if (!settled && !same_fields(*m)) {
                build_shape(*m, m->built.scale);
                reshape = true;
            } else {
                m->settled_at = writes;
            }
            continue;
        }
        Frame own;
        const Frame& mf = on_body ? f : (own = frame_of(m->go->transform()));
        if (!(settled ? mf.scale == m->built.scale : same_key(*m, mf.scale))) {
            build_shape(*m, mf.scale);
            reshape = true;
            continue;
        }
        m->settled_at = writes;
        if (!on_body && !b.single && !reshape) {
            Frame unmoved;
            const Frame& bf = moved ? f : (unmoved = frame_of(b.go->transform()));
            Quat inv = bf.rotation.inverse();
            btTransform local(bt(inv * mf.rotation), bt(inv * (mf.position + mf.rotation * m->offset - bf.position)));
            if (!(local == m->local)) {
                m->local = local;
                b.compound->updateChildTransform(m->child, local, false);
                moved_child = true;
            }
        }
    }
    b.seen = now;
    if (reshape || moved_child) b.box_current = false;
    if (reshape) {
        mark_dirty(b);
    } else if (moved_child) {
        b.compound->recalculateLocalAabb();
    }
    if (relayered) clean_pairs(b.bt.get());
    if (!moved) return;
    if (f.position != b.position || f.rotation != b.rotation) {
        btTransform x(bt(f.rotation), bt(f.position));
        b.bt->setWorldTransform(x);
        // A kinematic body keeps its last pose as the step's start, so Bullet gives it the move's
        // velocity; a dynamic one is placed (its velocity stays).
        if (!b.kinematic) {
            b.bt->setInterpolationWorldTransform(x);
            b.bt->activate(true);
        }
        world_->updateSingleAabb(b.bt.get());
        // A member reshaped waits for the rebuild; until then Bullet's step works the box out.
        b.box_current = b.kinematic && !b.shape_dirty;
        b.position = f.position;
        b.rotation = f.rotation;
    }
}

void World::push_own(ColliderRec& r) {
    bool trigger = r.kind != ShapeKind::Controller && r.c->is_trigger;
    if (trigger != r.trigger) {
        queue_pending(r);
        return;
    }
    int layer = layer_of(*r.go);
    if (layer != r.layer) {
        r.layer = layer;
        clean_pairs(r.object.get());
    }
    const bool moved = moved_since(r.go->transform(), r.seen);
    r.seen = Transform::changes();
    // Unmoved, the frame is the one last pushed, and only the collider's fields can reshape it.
    if (!moved && same_fields(r)) return;
    const Frame f = moved ? frame_of(r.go->transform()) : r.pose;
    if (!same_key(r, f.scale)) {
        build_shape(r, f.scale);
        world_->removeCollisionObject(r.object.get());
        r.object->setCollisionShape(r.shape.get());
        r.pose = f;
        r.object->setWorldTransform(collider_transform(r, f));
        world_->addCollisionObject(r.object.get(), 1, -1);
        return;
    }
    if (f.position != r.pose.position || f.rotation != r.pose.rotation) {
        if (r.motion == Motion::Static) wake_around(r.object.get());
        r.pose = f;
        r.object->setWorldTransform(collider_transform(r, f));
        world_->updateSingleAabb(r.object.get());
        if (r.motion == Motion::Static) wake_around(r.object.get());
    }
}

void World::simulate(float dt) {
    for (auto& b : bodies_) b->pre_velocity = to_vec(b->bt->getLinearVelocity());
    world_->stepSimulation(dt, 0, dt);
}

void World::pull() {
    for (auto& bp : bodies_) {
        BodyRec& b = *bp;
        if (b.kinematic || !b.bt->isActive()) continue;
        const btTransform& x = b.bt->getWorldTransform();
        Vec3 p = to_vec(x.getOrigin());
        Quat q = to_quat(x.getRotation());
        if (p == b.position && q == b.rotation) continue;
        Transform& t = b.go->transform();
        // Keep what the transform holds, so the next push sees no change by code.
        if (!t.parent()) {
            t.set_local_position(p);
            t.set_local_rotation(q);
            b.position = t.local_position();
            b.rotation = t.local_rotation();
        } else {
            t.set_position(p);
            t.set_rotation(q);
            Frame f = frame_of(t);
            b.position = f.position;
            b.rotation = f.rotation;
        }
        // Its pose was just worked out from the transform as it now is; the pull changes no scale.
        b.seen = Transform::changes();
    }
}

// Body state -----------------------------------------------------------------------------------------

void World::set_kinematic(BodyRec& b, bool on) {
    if (b.kinematic == on) return;
    world_->removeRigidBody(b.bt.get());
    b.kinematic = on;
    int flags = b.bt->getCollisionFlags();
    b.bt->setLinearVelocity(btVector3(0, 0, 0));
    b.bt->setAngularVelocity(btVector3(0, 0, 0));
    if (on) {
        b.bt->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.bt->forceActivationState(DISABLE_DEACTIVATION);
        std::erase(dynamic_bodies_, &b);
    } else {
        dynamic_bodies_.push_back(&b);
        b.bt->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b.bt->forceActivationState(ACTIVE_TAG);
        b.bt->setDeactivationTime(0);
        b.bt->setInterpolationWorldTransform(b.bt->getWorldTransform());
    }
    update_mass(b);
    world_->addRigidBody(b.bt.get(), 1, -1);
    update_gravity(b);
}

void World::update_mass(BodyRec& b) {
    if (b.kinematic) {
        b.bt->setMassProps(0, btVector3(0, 0, 0));
    } else {
        float m = std::max(b.rb->mass_, 1e-7f);
        btVector3 inertia(0.1f * m, 0.1f * m, 0.1f * m);  // a bare body spins like a small ball
        if (!b.members.empty()) b.bt->getCollisionShape()->calculateLocalInertia(m, inertia);
        b.bt->setMassProps(m, inertia);
    }
    b.bt->updateInertiaTensor();
}

void World::update_gravity(BodyRec& b) {
    int flags = b.bt->getFlags();
    if (b.rb->use_gravity_) {
        b.bt->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        b.bt->setGravity(bt(gravity_));
    } else {
        b.bt->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        b.bt->setGravity(btVector3(0, 0, 0));
    }
    if (!b.kinematic) b.bt->activate(true);
}

// Bullet damps by (1 − d)^dt; drag means 1 / (1 + drag × dt) per fixed step.
void World::update_damping(BodyRec& b) {
    const float dt = Time::kFixedDelta;
    auto damping = [dt](float drag) {
        if (!(drag > 0)) return 0.f;
        return std::clamp(1.f - std::pow(1.f / (1.f + drag * dt), 1.f / dt), 0.f, 1.f);
    };
    b.bt->setDamping(damping(b.rb->drag_), damping(b.rb->angular_drag_));
}

void World::set_gravity(Vec3 g) {
    gravity_ = g;
    world_->setGravity(bt(g));
    for (auto& b : bodies_)
        if (!b->kinematic && b->rb->use_gravity_) b->bt->activate(true);
}

void World::set_layer_collision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) throw std::out_of_range("layers are 0..31");
    auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    if (collide) {
        layer_mask_[ua] |= 1u << b;
        layer_mask_[ub] |= 1u << a;
    } else {
        layer_mask_[ua] &= ~(1u << b);
        layer_mask_[ub] &= ~(1u << a);
    }
    // Contacts already made between compound children would outlive the change otherwise.
    auto* cache = broadphase_->getOverlappingPairCache();
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) cache->cleanOverlappingPair(pairs[i], dispatcher_.get());
}

void World::ignore(Collider& a, Collider& b, bool on) {
    if (!a.seq_) a.seq_ = next_seq_++;
    if (!b.seq_) b.seq_ = next_seq_++;
    if (&a == &b) return;
    uint64_t key = pair_key(a.seq_, b.seq_);
    int delta = 0;
    if (on && ignored_.insert(key).second) delta = 1;
    if (!on && ignored_.erase(key)) delta = -1;
    if (!delta) return;
    for (Collider* c : {&a, &b}) {
        ColliderRec* r = c->rec_;
        if (!r) continue;
        r->ignored += delta;
        if (r->placed) clean_pairs(r->member ? r->body->bt.get() : r->object.get());
    }
}

const RayGrid& World::ray_grid() const { return broadphase_->grid(); }

void World::on_scene_unloading() { broadphase_->grid().hold_filing_anew(); }

void World::on_scene_unloaded() {
    broadphase_->grid().release_filing_anew();
    ignored_.clear();
    for (auto& r : colliders_) r->ignored = 0;
}

}  // namespace engine::physics::detail

// Sphere overlap, ray cast and the character controller's sweeps.
#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/world.h"

namespace engine::physics::detail {

namespace {

bool in_mask(uint32_t mask, const ColliderRec& r) { return (mask >> r.layer) & 1u; }

// The collider a query result stands for: a compound's child shape names its own collider.
ColliderRec* hit_collider(const World& w, const btCollisionObject* o, const btCollisionShape* shape, int child) {
    if (shape)
        if (auto* r = static_cast<ColliderRec*>(shape->getUserPointer())) return r;
    return w.collider_at(o, child);
}

// Object-level part of a query filter: own-object colliders are known before the narrow phase.
bool own_object_passes(const btCollisionObject* o, uint32_t mask, bool triggers, ObjectId skip_group) {
    if (o->getUserIndex() == kColliderTag) {
        auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
        return in_mask(mask, *r) && (triggers || !r->trigger) && (!skip_group || r->group != skip_group);
    }
    if (o->getUserIndex() == kBodyTag)
        return !skip_group || static_cast<const BodyRec*>(o->getUserPointer())->go->id() != skip_group;
    return false;
}

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const World& w;
    const btCollisionObject* query;
    uint32_t mask;
    bool triggers;
    std::vector<ColliderRec*> found;

    OverlapCallback(const World& world, const btCollisionObject* q, uint32_t m, bool t)
        : w(world), query(q), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return own_object_passes(static_cast<btCollisionObject*>(proxy->m_clientObject), mask, triggers, 0);
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        bool first = w0->getCollisionObject() != query;
        const btCollisionObjectWrapper* other = first ? w0 : w1;
        ColliderRec* r = hit_collider(w, other->getCollisionObject(), other->getCollisionShape(), first ? i0 : i1);
        if (r && in_mask(mask, *r) && (triggers || !r->trigger) && std::find(found.begin(), found.end(), r) == found.end())
            found.push_back(r);
        return 0;
    }
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    const World& w;
    uint32_t mask;
    bool triggers;
    ObjectId skip_group;
    ColliderRec* hit = nullptr;

    RayCallback(const World& world, const btVector3& from, const btVector3& to, uint32_t m, bool t, ObjectId skip)
        : ClosestRayResultCallback(from, to), w(world), mask(m), triggers(t), skip_group(skip) {
        // The default cast misses a surface when the ray starts within its margin.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return own_object_passes(static_cast<btCollisionObject*>(proxy->m_clientObject), mask, triggers, skip_group);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* r = w.collider_at(result.m_collisionObject, child);
        if (!r || !in_mask(mask, *r)) return m_closestHitFraction;
        hit = r;
        return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
    }
};

// What blocks a character controller: solid colliders outside its own group that it may meet,
// and only where the move goes into them (a touching surface it slides along or leaves does not).
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const World& w;
    const ColliderRec& self;
    btVector3 direction;

    SweepCallback(const World& world, const ColliderRec& me, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), w(world), self(me), direction((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == self.object.get() || !o->hasContactResponse()) return false;
        if (o->getUserIndex() == kColliderTag) return static_cast<const ColliderRec*>(o->getUserPointer())->group != self.group;
        if (o->getUserIndex() == kBodyTag) return static_cast<const BodyRec*>(o->getUserPointer())->go->id() != self.group;
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normal_in_world) override {
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* r = w.collider_at(result.m_hitCollisionObject, child);
        if (!r || !w.pair_allowed(self, *r)) return m_closestHitFraction;
        btVector3 n = normal_in_world ? result.m_hitNormalLocal
                                      : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (n.dot(direction) >= -1e-4f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normal_in_world);
    }
};

}  // namespace

std::vector<OverlapHit> World::overlap_sphere(Vec3 center, float radius, uint32_t mask, bool triggers) {
    if (!(radius > 0)) return {};
    sync();
    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
    OverlapCallback cb(*this, &query, mask, triggers);
    world_->contactTest(&query, cb);
    std::sort(cb.found.begin(), cb.found.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
    std::vector<OverlapHit> out;
    out.reserve(cb.found.size());
    for (ColliderRec* r : cb.found) out.push_back({r->c, r->body ? r->body->rb : nullptr});
    return out;
}

std::optional<RaycastHit> World::raycast(Vec3 origin, Vec3 direction, float max_distance, uint32_t mask,
                                         bool triggers, ObjectId skip_group, bool sync_first) {
    Vec3 d = direction.normalized();
    if (d == Vec3::zero() || !(max_distance > 0)) return std::nullopt;
    float length = std::min(max_distance, 1e5f);
    if (sync_first) sync();
    btVector3 from = bt(origin), to = bt(origin + d * length);
    RayCallback cb(*this, from, to, mask, triggers, skip_group);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hit) return std::nullopt;
    RaycastHit h;
    h.collider = cb.hit->c;
    h.body = cb.hit->body ? cb.hit->body->rb : nullptr;
    h.point = to_vec(cb.m_hitPointWorld);
    h.normal = to_vec(cb.m_hitNormalWorld).normalized();
    h.distance = cb.m_closestHitFraction * length;
    return h;
}

// Collide and slide: sweep the capsule along what is left of the move, stop a skin short of the
// first surface it goes into, and go on along that surface; four sweeps at most.
uint32_t World::move_controller(CharacterController& cc, Vec3 motion) {
    sync();
    ColliderRec* self = cc.rec_;
    if (!self || !self->placed) return kCollidedNone;  // a disabled controller does not move
    Frame f = frame_of(cc.transform());
    Vec3 start = f.position + f.rotation * self->offset;
    auto* shape = static_cast<btConvexShape*>(self->shape.get());
    float skin = std::max(cc.skin_width, 0.f);
    Vec3 pos = start;
    Vec3 remaining = motion;
    uint32_t flags = kCollidedNone;
    for (int i = 0; i < 4; ++i) {
        float length = remaining.magnitude();
        if (length < 1e-6f) break;
        btTransform from(btQuaternion::getIdentity(), bt(pos));
        btTransform to(btQuaternion::getIdentity(), bt(pos + remaining));
        SweepCallback cb(*this, *self, from.getOrigin(), to.getOrigin());
        world_->convexSweepTest(shape, from, to, cb);
        if (!cb.hasHit()) {
            pos += remaining;
            break;
        }
        Vec3 n = to_vec(cb.m_hitNormalWorld).normalized();
        Vec3 dir = remaining / length;
        // Stop where the gap along the surface's normal is the skin, however steep the approach.
        float approach = std::max(-dot(dir, n), 1e-3f);
        float travel = std::max(0.f, cb.m_closestHitFraction * length - skin / approach);
        pos += dir * travel;
        flags |= n.y > 0.7f ? kCollidedBelow : n.y < -0.7f ? kCollidedAbove : kCollidedSides;
        Vec3 left = dir * (length - travel);
        remaining = left - n * dot(left, n);
    }
    Vec3 moved = pos - start;
    if (moved != Vec3::zero()) {
        cc.transform().set_position(f.position + moved);
        push_own(*self);
    }
    return flags;
}

}  // namespace engine::physics::detail

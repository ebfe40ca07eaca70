// Sphere overlap, ray cast and the character controller's sweeps.
#include <algorithm>

#include "engine/physics/ray_grid.h"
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

// Exact ray tests of the three kinds of shape, in the shape's own frame: the distance along the
// unit direction `d` to where the ray enters, and the surface normal there. A ray that starts
// inside a shape does not hit it.
bool ray_box(const btVector3& o, const btVector3& d, const btVector3& h, float& t, btVector3& n) {
    float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        const float inv = 1.f / d[i];
        float a = (-h[i] - o[i]) * inv, b = (h[i] - o[i]) * inv;
        if (a > b) std::swap(a, b);
        if (a > enter) {
            enter = a;
            axis = i;
        }
        leave = std::min(leave, b);
        if (enter > leave) return false;
    }
    if (axis < 0 || enter < 0) return false;  // starts inside, or the box lies behind
    t = enter;
    n = btVector3(0, 0, 0);
    n[axis] = d[axis] > 0 ? -1.f : 1.f;
    return true;
}

bool ray_sphere(const btVector3& o, const btVector3& d, float r, float& t, btVector3& n) {
    const float b = o.dot(d), c = o.dot(o) - r * r;
    if (c < 0 || b > 0) return false;  // starts inside, or heads away
    const float disc = b * b - c;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    n = (o + d * t) / r;
    return true;
}

// A capsule along local axis k: the round side between -half and half, a half sphere at each end.
// From outside, the first point of the three parts is the first point of the capsule.
bool ray_capsule(const btVector3& o, const btVector3& d, int k, float r, float half, float& t, btVector3& n) {
    btVector3 nearest(0, 0, 0);
    nearest[k] = std::clamp(o[k], -half, half);
    if ((o - nearest).length2() < r * r) return false;
    bool found = false;
    float best = BT_LARGE_FLOAT;
    btVector3 o2 = o, d2 = d;
    o2[k] = 0;
    d2[k] = 0;
    const float a = d2.dot(d2);
    if (a > 1e-12f) {
        const float b = o2.dot(d2), c = o2.dot(o2) - r * r;
        const float disc = b * b - a * c;
        if (disc >= 0) {
            const float s = (-b - std::sqrt(disc)) / a;
            const float along = o[k] + d[k] * s;
            if (s >= 0 && along >= -half && along <= half) {
                best = s;
                n = (o2 + d2 * s) / r;
                found = true;
            }
        }
    }
    for (float end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[k] = end;
        float s;
        btVector3 sn;
        if (ray_sphere(o - c, d, r, s, sn) && s < best) {
            best = s;
            n = sn;
            found = true;
        }
    }
    t = best;
    return found;
}

// The broadphase hands over the objects whose boxes the ray crosses; each is tested exactly. Bullet's
// own ray cast is a convex cast, approximate near surfaces and several times dearer.
struct RayCast : btBroadphaseRayCallback {
    const World& w;
    btVector3 from, dir;
    btVector3 low, high;  // the segment's box
    uint32_t mask;
    bool triggers;
    ObjectId skip_group;
    float best;
    btVector3 normal;
    ColliderRec* hit = nullptr;

    RayCast(const World& world, const btVector3& f, const btVector3& d, float length, uint32_t m, bool t, ObjectId skip)
        : w(world), from(f), dir(d), low(f), high(f), mask(m), triggers(t), skip_group(skip), best(length) {
        const btVector3 to = f + d * length;
        low.setMin(to);
        high.setMax(to);
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1.f / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!own_object_passes(o, mask, triggers, skip_group)) return true;
        const btTransform& x = o->getWorldTransform();
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                test(o, x * compound->getChildTransform(i), compound->getChildShape(i), i);
        } else {
            test(o, x, shape, -1);
        }
        return true;
    }
    void test(const btCollisionObject* o, const btTransform& x, const btCollisionShape* shape, int child) {
        const btVector3 lo = x.invXform(from);
        const btVector3 ld = dir * x.getBasis();  // the transpose's product, without making it
        float t = 0;
        btVector3 n;
        bool found = false;
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                found = ray_box(lo, ld, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n);
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                found = ray_sphere(lo, ld, static_cast<const btSphereShape*>(shape)->getRadius(), t, n);
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                auto* c = static_cast<const btCapsuleShape*>(shape);
                found = ray_capsule(lo, ld, c->getUpAxis(), c->getRadius(), c->getHalfHeight(), t, n);
                break;
            }
            default:
                return;  // the world holds no other shapes (an empty compound has no children)
        }
        if (!found || t > best || (t == best && !hit)) return;
        ColliderRec* r = w.collider_at(o, child);
        if (!r || !in_mask(mask, *r)) return;
        // Of two surfaces at the same distance the older collider is hit, whatever order the
        // broadphase handed them over in.
        if (t == best && r->seq >= hit->seq) return;
        best = t;
        normal = x.getBasis() * n;
        hit = r;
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

bool boxes_overlap(const btVector3& amin, const btVector3& amax, const btVector3& bmin, const btVector3& bmax) {
    return !(amin.x() > bmax.x() || amax.x() < bmin.x() || amin.y() > bmax.y() || amax.y() < bmin.y() ||
             amin.z() > bmax.z() || amax.z() < bmin.z());
}

// Whether the ray's segment crosses a box: the segment's box first, then the slab test.
bool ray_crosses(const RayCast& ray, const btVector3& mn, const btVector3& mx) {
    if (!boxes_overlap(mn, mx, ray.low, ray.high)) return false;
    const btVector3 bounds[2] = {mn, mx};
    btScalar tmin;
    return btRayAabb2(ray.from, ray.m_rayDirectionInverse, ray.m_signs, bounds, tmin, 0, ray.m_lambda_max);
}

std::optional<RaycastHit> hit_of(const RayCast& cast, Vec3 origin, Vec3 d) {
    if (!cast.hit) return std::nullopt;
    RaycastHit h;
    h.collider = cast.hit->c;
    h.body = cast.hit->body ? cast.hit->body->rb : nullptr;
    h.point = origin + d * cast.best;
    h.normal = to_vec(cast.normal).normalized();
    h.distance = cast.best;
    return h;
}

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
    RayCast cast(*this, bt(origin), bt(d), length, mask, triggers, skip_group);
    const bool short_ray = broadphase_->grid().each_overlapping(
        cast.low, cast.high, [&](const btBroadphaseProxy* p, const btVector3& mn, const btVector3& mx) {
            if (ray_crosses(cast, mn, mx)) cast.process(p);
        });
    if (short_ray) return hit_of(cast, origin, d);
    // Bullet's own walk for rays re-fills a 128-entry stack for each tree and call, which costs a
    // short ray more than all its tests.
    std::vector<const btDbvtNode*> spill;
    for (const btDbvt& tree : broadphase_->m_sets)
        walk_tree(
            tree, spill, [&](const btDbvtVolume& v) { return ray_crosses(cast, v.Mins(), v.Maxs()); },
            [&](const btDbvtNode* n) { cast.process(static_cast<const btBroadphaseProxy*>(n->data)); });
    return hit_of(cast, origin, d);
}

void World::ray_candidates(Vec3 low, Vec3 high, std::vector<const btBroadphaseProxy*>& out) const {
    out.clear();
    const btVector3 lo = bt(low), hi = bt(high);
    std::vector<const btDbvtNode*> spill;
    for (const btDbvt& tree : broadphase_->m_sets)
        walk_tree(
            tree, spill, [&](const btDbvtVolume& v) { return boxes_overlap(v.Mins(), v.Maxs(), lo, hi); },
            [&](const btDbvtNode* n) { out.push_back(static_cast<const btBroadphaseProxy*>(n->data)); });
}

// The leaves a ray inside the batch's box crosses are those of the candidates it crosses, in the
// same order: a leaf's box lies inside the boxes of the nodes above it.
std::optional<RaycastHit> World::raycast_among(const std::vector<const btBroadphaseProxy*>& candidates, Vec3 origin,
                                               Vec3 direction, float length, uint32_t mask, bool triggers,
                                               ObjectId skip_group) const {
    const Vec3 d = direction.normalized();
    if (d == Vec3::zero() || !(length > 0)) return std::nullopt;
    RayCast cast(*this, bt(origin), bt(d), length, mask, triggers, skip_group);
    for (const btBroadphaseProxy* p : candidates)
        if (ray_crosses(cast, p->m_aabbMin, p->m_aabbMax)) cast.process(p);
    return hit_of(cast, origin, d);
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

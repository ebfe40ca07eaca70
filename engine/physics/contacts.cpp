// The fixed step, and the contacts it finds: which pairs began touching, particle hits, and
// their delivery to behaviours after the step.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/media/media.h"
#include "engine/physics/world.h"

namespace engine::physics::detail {

namespace {

constexpr float kParticleOverlap = 1e-3f;

Component* component(ObjectId id) { return dynamic_cast<Component*>(Object::find(id)); }

// Up to four receivers of one contact; an object hears of it once.
struct Receivers {
    // deliver() asks at most four times, for a, body_a, b and body_b, so four slots are enough. A
    // further caller that adds receivers must enlarge this array, as first() does not check for
    // room.
    GameObject* sent[4];
    int n = 0;
    // True only the first time a non-null object is offered. A side without a body passes null and
    // gets false, which spares deliver() its own null checks.
    bool first(GameObject* go) {
        if (!go) return false;
        for (int i = 0; i < n; ++i)
            if (sent[i] == go) return false;
        sent[n++] = go;
        return true;
    }
};

}  // namespace

// The old frame_time_ must be saved before it is overwritten. With frames at 1.00 and 1.02, the
// second call leaves particle_time_ at 1.00 and frame_time_ at 1.02.
void World::on_frame_begin() {
    // The particles were last moved in the previous frame's update.
    particle_time_ = frame_time_;
    frame_time_ = engine_.time().time;
    // Only clears the flag: the first fixed step of the frame rescans, later steps reuse that
    // list, and a frame without a step scans nothing.
    particles_scanned_ = false;
}

// Contacts are gathered in full before any callback runs, because gather() reads Bullet's
// manifolds and callbacks may change the scene. The 3D callbacks have all run by the time the 2D
// world steps.
void World::on_fixed_step(float dt) {
    engine_.guarded(nullptr, "physics step", [&] {
        sync();
        simulate(dt);
        pull();
        gather();
        gather_particles(dt);
        dispatch();
        world2d_.step(dt);
        world2d_.dispatch();
    });
}

// Pairs touching after the step, by collider; those that were not touching before become events.
void World::gather() {
    touches_.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        // Bullet keeps a manifold while two bounding boxes overlap, so one without points means
        // near but not touching.
        if (points == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        // A compound body's manifolds each hold one pair of children; look at every point all the same.
        auto compound = [](const btCollisionObject* o) { return o->getCollisionShape()->isCompound(); };
        // Between two simple shapes every point names the same two colliders, so the first one
        // settles the pair.
        if (!compound(oa) && !compound(ob)) points = 1;
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            ColliderRec* ra = collider_at(oa, pt.m_index0);
            ColliderRec* rb = collider_at(ob, pt.m_index1);
            if (!ra || !rb || !pair_allowed(*ra, *rb)) continue;
            touches_.push_back({pair_key(ra->seq, rb->seq), m, p, ra, rb});
        }
    }
    // Sorting puts duplicates of a pair side by side for unique() and gives the ascending order
    // the merge below relies on. Events therefore follow the colliders' keys, not Bullet's
    // manifold order.
    std::sort(touches_.begin(), touches_.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    touches_.erase(std::unique(touches_.begin(), touches_.end(), [](const Touch& a, const Touch& b) { return a.key == b.key; }),
                   touches_.end());

    events_.clear();
    scratch_keys_.clear();
    // Walks two ascending key lists together. If touching_ holds 3, 4, 7 and the step finds 3, 5,
    // 7, then 3 and 7 are skipped as continuing, 4 is passed over without an event, and only 5
    // becomes one.
    size_t j = 0;
    for (const Touch& t : touches_) {
        // Recorded before the skip below, so that a continuing pair stays known; otherwise it
        // would count as new again in the next step.
        scratch_keys_.push_back(t.key);
        while (j < touching_.size() && touching_[j] < t.key) ++j;
        if (j < touching_.size() && touching_[j] == t.key) continue;
        const btManifoldPoint& pt = t.manifold->getContactPoint(t.point);
        ContactEvent e;
        // The event holds ids and copied values, not pointers, since an earlier callback may
        // remove an object before this event is delivered.
        e.collider_a = t.a->c->id();
        e.collider_b = t.b->c->id();
        e.object_a = t.a->go->id();
        e.object_b = t.b->go->id();
        // A collider without a body gets body id 0 and counts as standing still.
        e.body_a = t.a->body ? t.a->body->go->id() : 0;
        e.body_b = t.b->body ? t.b->body->go->id() : 0;
        e.velocity_a = t.a->body ? t.a->body->pre_velocity : Vec3{};
        e.velocity_b = t.b->body ? t.b->body->pre_velocity : Vec3{};
        e.point = to_vec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        e.trigger = t.a->trigger || t.b->trigger;
        events_.push_back(e);
    }
    // This step's keys, already sorted, become the reference for the next step, and the old buffer
    // is kept for reuse.
    touching_.swap(scratch_keys_);
}

void World::dispatch() {
    // Callbacks run while this list is walked, so it is moved out of events_, which gather()
    // refills.
    delivering_.swap(events_);
    for (const ContactEvent& e : delivering_) deliver(e);
    delivering_.clear();
    for (auto [system, other] : particle_hits_) deliver_particle(system, other);
    particle_hits_.clear();
}

// Each side hears of the contact from the other side: its collider's object, then that collider's
// body's object. A contact whose object an earlier callback of this step has deactivated is dropped.
void World::deliver(const ContactEvent& e) {
    GameObject* a = find_game_object(e.object_a);
    GameObject* b = find_game_object(e.object_b);
    if (!a || !b || !a->active_in_hierarchy() || !b->active_in_hierarchy()) return;
    GameObject* body_a = find_game_object(e.body_a);
    GameObject* body_b = find_game_object(e.body_b);
    // Each side gets the other's velocity relative to its own. If a moves at (3, 0, 0) and b
    // stands still, a is told (-3, 0, 0) and b (3, 0, 0).
    Collision to_a{b, component(e.collider_b), body_b, e.point, e.velocity_b - e.velocity_a};
    Collision to_b{a, component(e.collider_a), body_a, e.point, e.velocity_a - e.velocity_b};
    Receivers r;
    if (r.first(a)) engine_.send_collision(*a, to_a, e.trigger);
    if (r.first(body_a)) engine_.send_collision(*body_a, to_a, e.trigger);
    if (r.first(b)) engine_.send_collision(*b, to_b, e.trigger);
    if (r.first(body_b)) engine_.send_collision(*body_b, to_b, e.trigger);
}

void World::deliver_particle(ObjectId system, ObjectId other) {
    GameObject* s = find_game_object(system);
    GameObject* o = find_game_object(other);
    if (!s || !o || !s->active_in_hierarchy() || !o->active_in_hierarchy()) return;
    engine_.send_particle_collision(*s, *o);
    engine_.send_particle_collision(*o, *s);
}

// Builds the event from the objects' present state, without a manifold: the contact point is
// simply midway between their positions, and the velocity is the body's current one rather than
// pre_velocity.
ContactEvent World::event_for(GameObject& a, GameObject& b, bool trigger) {
    ContactEvent e;
    e.trigger = trigger;
    e.object_a = a.id();
    e.object_b = b.id();
    e.point = (a.transform().position() + b.transform().position()) * 0.5f;
    auto side = [](GameObject& go, ObjectId& collider, ObjectId& body, Vec3& velocity) {
        Rigidbody* rb = nullptr;
        Collider* c = nullptr;
        // Takes the first active collider on the object itself; children are not searched. Only
        // without one is a body looked for directly, and a disabled body then counts as none.
        for (auto& comp : go.components())
            if (auto* x = dynamic_cast<Collider*>(comp.get()); x && x->is_active_and_enabled()) {
                c = x;
                break;
            }
        if (c) {
            collider = c->id();
            rb = c->attached_rigidbody();
        } else {
            rb = go.get_component_in_parent<Rigidbody>();
            if (rb && !rb->is_active_and_enabled()) rb = nullptr;
        }
        if (rb) {
            body = rb->game_object().id();
            velocity = rb->velocity();
        }
    };
    side(a, e.collider_a, e.body_a, e.velocity_a);
    side(b, e.collider_b, e.body_b, e.velocity_b);
    return e;
}

// Particles ---------------------------------------------------------------------------------------

void World::scan_particle_systems() {
    particles_scanned_ = true;
    particle_systems_.clear();
    // Ids are kept because a system may disappear between steps of the same frame;
    // gather_particles() looks each one up again.
    for (const Ref<ParticleSystem>& ps : ParticleSystem::live()) particle_systems_.push_back(ps.id());
}

// A particle flies straight from where it was emitted: p(t) = position + velocity × (t − T), T the
// time its position stands for. Each step tests the stretch of its path that falls in the step,
// so every part of the path is tested once, however frames and steps interleave.
void World::gather_particles(float dt) {
    if (!particles_scanned_) scan_particle_systems();
    const Time& time = engine_.time();
    // The step covers t0 to t1. With time 1.05, accumulator 0.03 and dt 0.02 that is 1.00 to 1.02.
    // Doubles keep small differences exact enough late in a long run.
    const double t1 = time.time - time.fixed_accumulator;
    const double t0 = t1 - dt;
    const double at = particle_time_;
    for (ObjectId id : particle_systems_) {
        auto* ps = dynamic_cast<ParticleSystem*>(Object::find(id));
        if (!ps || !ps->collisions || !ps->is_active_and_enabled() || ps->particles().empty()) continue;
        BodyRec* body = nearest_body(ps->game_object());
        // Passed as the group to skip, so particles do not hit colliders of the body that carries
        // their system.
        ObjectId group = body ? body->go->id() : ps->game_object().id();
        bool taken = false;
        auto& particles = ps->particles();
        stretches_.clear();
        Vec3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        Vec3 high = -low;
        for (size_t i = 0; i < particles.size(); ++i) {
            const auto& p = particles[i];
            double emitted = at - p.age;
            // Clips the step to the particle's life. With at 1.00, age 0.25 and lifetime 0.5 it
            // lives from 0.75 to 1.25, so a step from 1.24 to 1.26 tests only 1.24 to 1.25. An
            // empty interval means unborn or already dead.
            double s0 = std::max(t0, emitted), s1 = std::min(t1, emitted + ps->start_lifetime);
            if (s1 <= s0) continue;
            Vec3 from = p.position + p.velocity * static_cast<float>(s0 - at);
            Vec3 path = p.velocity * static_cast<float>(s1 - s0);
            float length = path.magnitude();
            if (length < 1e-6f) continue;
            Vec3 dir = path / length;
            // Each stretch but the first starts a little behind where the last one ended, so a
            // surface where one ends is not lost between the two to rounding.
            if (s0 > emitted) {
                // Start and length change by the same amount, so the end of the stretch stays
                // where it was.
                from -= dir * kParticleOverlap;
                length += kParticleOverlap;
            }
            stretches_.push_back({from, dir, length, i});
            const Vec3 to = from + dir * length;
            low = {std::min({low.x, from.x, to.x}), std::min({low.y, from.y, to.y}), std::min({low.z, from.z, to.z})};
            high = {std::max({high.x, from.x, to.x}), std::max({high.y, from.y, to.y}), std::max({high.z, from.z, to.z})};
        }
        if (stretches_.empty()) continue;
        // One walk of the broadphase for the whole system's step.
        ray_candidates(low, high, candidates_);
        for (const Stretch& st : stretches_) {
            auto hit = raycast_among(candidates_, st.from, st.dir, st.length, ~0u, false, group);
            if (!hit) continue;
            auto& p = particles[st.particle];
            // Only marked here: erasing at once would shift the indices that the remaining
            // stretches hold. Marked particles are removed after the loop.
            p.age = std::numeric_limits<float>::infinity();
            taken = true;
            std::pair<ObjectId, ObjectId> h{ps->game_object().id(), hit->collider->game_object().id()};
            // Many particles of one system hitting the same object in a step are reported as one
            // hit.
            if (std::find(particle_hits_.begin(), particle_hits_.end(), h) == particle_hits_.end())
                particle_hits_.push_back(h);
        }
        if (taken) std::erase_if(ps->particles(), [](const ParticleSystem::Particle& p) { return std::isinf(p.age); });
    }
}

}  // namespace engine::physics::detail

namespace engine::physics {

namespace {
detail::World& world() {
    detail::World* w = detail::World::current();
    if (!w) throw std::logic_error("no physics world is running");
    return *w;
}
}  // namespace

// Injected contacts go straight to delivery and leave touching_ alone, so repeated calls are each
// delivered, with no need to separate first.
void inject_collision(GameObject& a, GameObject& b) { world().deliver(world().event_for(a, b, false)); }
void inject_trigger(GameObject& a, GameObject& b) { world().deliver(world().event_for(a, b, true)); }
void inject_particle(GameObject& system, GameObject& other) { world().deliver_particle(system.id(), other.id()); }
void inject_collision_2d(GameObject& a, GameObject& b) {
    world().world2d().deliver(world().world2d().event_for(a, b));
}

std::vector<OverlapHit> overlap_sphere(Vec3 center, float radius, int32_t mask, bool include_triggers) {
    // The cast keeps the bits: kAllLayers, -1, becomes a mask with all 32 set.
    return world().overlap_sphere(center, radius, static_cast<uint32_t>(mask), include_triggers);
}
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance, int32_t mask,
                                  bool include_triggers) {
    return world().raycast(origin, direction, max_distance, static_cast<uint32_t>(mask), include_triggers);
}
void set_layer_collision(int a, int b, bool collide) { world().set_layer_collision(a, b, collide); }
bool layers_collide(int a, int b) {
    // Checked before world() is called, so a bad layer throws out_of_range even when no world is
    // running.
    if (a < 0 || a > 31 || b < 0 || b > 31) throw std::out_of_range("layers are 0..31");
    return world().layers_collide(a, b);
}
void ignore_collision(Collider& a, Collider& b, bool ignore) { world().ignore(a, b, ignore); }
Vec3 gravity() { return world().gravity(); }
void set_gravity(Vec3 g) { world().set_gravity(g); }

}  // namespace engine::physics

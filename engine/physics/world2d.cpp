/*
 * Tracks which 2D colliders overlap and tells their game objects when a new contact starts. Adding
 * a collider only queues a record; step() then moves the rigidbodies, builds the queued Box2D
 * bodies, refreshes groups, pushes transforms and compares the touching pairs with those of the
 * step before. Each new pair becomes an event that dispatch() sends afterwards. Events carry
 * object ids, not pointers, because objects can go away between the two calls. Box2D user data,
 * the pending list and the collider itself all point at the same record, so removal has to clear
 * each of them.
 */
#include "engine/physics/world2d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/world.h"

namespace engine::physics::detail {

namespace {

constexpr float kMinExtent = 0.005f;  // Box2D's linear slop; smaller shapes are not meaningful to it

// The pointer was stored by make_fixture(). It stays valid when colliders_ grows or is reordered,
// because each record is a separate heap allocation.
Collider2DRec* rec_of(b2Fixture* f) { return reinterpret_cast<Collider2DRec*>(f->GetUserData().pointer); }


// Finds the nearest object, starting with go itself and going up through its parents, whose
// Rigidbody2D is active and enabled. A disabled one is passed over, so an ancestor further up can
// still take the collider.
GameObject* body_object(GameObject& go) {
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (auto* rb = t->game_object().get_component<Rigidbody2D>(); rb && rb->is_active_and_enabled())
            return &t->game_object();
    return nullptr;
}

}  // namespace

// Colliders of one group (one body, or one object without a body) never meet.
class World2D::Filter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        Collider2DRec* ra = rec_of(a);
        Collider2DRec* rb = rec_of(b);
        return ra && rb && ra->group != rb->group;
    }
};

World2D::World2D() : filter_(std::make_unique<Filter>()), world_(std::make_unique<b2World>(b2Vec2(0, 0))) {
    world_->SetContactFilter(filter_.get());
    world_->SetAllowSleeping(false);  // a sleeping body would not notice its transform moving
}

// Defined here because Filter is incomplete in the header, and unique_ptr needs the full type to
// delete it.
World2D::~World2D() = default;

// A second call for the same collider does nothing. The Box2D body is not made here but in the
// next step(), which reads the transform and the rigidbody as they are then.
void World2D::add(Collider2D& c) {
    if (c.rec_) return;
    auto r = std::make_unique<Collider2DRec>();
    r->c = &c;
    r->go = &c.game_object();
    r->circle = dynamic_cast<CircleCollider2D*>(&c) != nullptr;
    // The number stays with the collider when it is removed and added again; 0 means none given
    // yet, which is why next_seq_ starts at 1.
    if (!c.seq_) c.seq_ = next_seq_++;
    r->seq = c.seq_;
    r->index = colliders_.size();
    c.rec_ = r.get();
    pending_.push_back(r.get());
    colliders_.push_back(std::move(r));
}

void World2D::remove(Collider2D& c) {
    Collider2DRec* r = c.rec_;
    if (!r) return;
    // Destroying the body also destroys its fixture and contacts, so no later contact list leads
    // to this record. A collider still pending has no body.
    if (r->body) world_->DestroyBody(r->body);
    uint32_t seq = r->seq;
    // Forgetting its pairs lets a collider that is added again report a contact anew. erase_if
    // keeps the order, so touching_ stays sorted as step() needs.
    std::erase_if(touching_, [seq](uint64_t k) { return key_has(k, seq); });
    std::erase(pending_, r);
    c.rec_ = nullptr;
    swap_remove(colliders_, *r);
}

// Adding a body twice keeps one entry, so it is not moved twice per step. Colliders below it may
// now belong to it, hence the regrouping in the next step().
void World2D::add_body(Rigidbody2D& rb) {
    if (std::find(bodies_.begin(), bodies_.end(), &rb) == bodies_.end()) bodies_.push_back(&rb);
    regroup_ = true;
}

void World2D::remove_body(Rigidbody2D& rb) {
    std::erase(bodies_, &rb);
    regroup_ = true;
}

// A collider on object 12 below a body on object 5 gets body_obj 5 and group 5; without a body it
// gets body_obj 0 and group 12.
void World2D::resolve_group(Collider2DRec& r) {
    GameObject* b = body_object(*r.go);
    r.body_obj = b ? b->id() : 0;
    r.group = b ? b->id() : r.go->id();
}

void World2D::create(Collider2DRec& r) {
    resolve_group(r);
    b2BodyDef def;
    def.type = b2_dynamicBody;  // Box2D pairs nothing with two non-dynamic bodies; sensors keep it inert
    def.gravityScale = 0;
    def.fixedRotation = true;
    def.allowSleep = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&r);
    r.body = world_->CreateBody(&def);
    r.fixture = nullptr;
    Frame f = frame_of(r.go->transform());
    make_fixture(r, f.scale);
    // NaN is unequal to every number, so push() sees a change even for a collider resting at the
    // origin.
    r.x = std::nanf("");  // forces the first push
}

// Box2D transforms have no scale, so scale is built into the shape and a change of scale needs a
// new fixture. Contacts of the old fixture are lost, but touching_ goes by sequence numbers, so a
// pair that keeps overlapping is not reported again.
void World2D::make_fixture(Collider2DRec& r, Vec3 s) {
    if (r.fixture) r.body->DestroyFixture(r.fixture);
    Vec3 offset = r.c->offset;
    b2Vec2 center(offset.x * s.x, offset.y * s.y);
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef fd;
    if (r.circle) {
        float radius = static_cast<CircleCollider2D*>(r.c)->radius;
        circle.m_p = center;
        // A circle cannot be stretched, so the larger axis wins: radius 0.5 with scale (2, -3)
        // gives 1.5.
        circle.m_radius = std::max(std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.y)), kMinExtent);
        fd.shape = &circle;
        r.built_a = {radius, 0, 0};
    } else {
        Vec3 size = static_cast<BoxCollider2D*>(r.c)->size;
        // SetAsBox takes half extents: size (2, 1) with scale (3, -1) gives 3 and 0.5. The
        // absolute value allows mirrored scales.
        box.SetAsBox(std::max(std::fabs(size.x * s.x) * 0.5f, kMinExtent), std::max(std::fabs(size.y * s.y) * 0.5f, kMinExtent),
                     center, 0);
        fd.shape = &box;
        r.built_a = size;
    }
    fd.isSensor = true;
    fd.density = 0;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&r);
    r.fixture = r.body->CreateFixture(&fd);
    r.built_offset = offset;
    r.built_scale = s;
}

// Brings the Box2D side up to date with the collider and its transform. The body must exist, so
// create() has to run first.
void World2D::push(Collider2DRec& r) {
    Frame f = frame_of(r.go->transform());
    Vec3 a = r.circle ? Vec3{static_cast<CircleCollider2D*>(r.c)->radius, 0, 0} : static_cast<BoxCollider2D*>(r.c)->size;
    if (a != r.built_a || r.c->offset != r.built_offset || f.scale != r.built_scale) make_fixture(r, f.scale);
    // The angle is that of the rotated x axis seen in the xy plane: a quarter turn about z gives
    // (0, 1, 0) and so about 1.571 radians.
    Vec3 x_axis = f.rotation * Vec3::right();
    float angle = std::atan2(x_axis.y, x_axis.x);
    // Exact comparison is enough here: it only spares Box2D the work for colliders that have not
    // moved.
    if (f.position.x != r.x || f.position.y != r.y || angle != r.angle) {
        r.body->SetTransform(b2Vec2(f.position.x, f.position.y), angle);
        r.x = f.position.x;
        r.y = f.position.y;
        r.angle = angle;
    }
}

void World2D::step(float dt) {
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody2D* rb = bodies_[i];
        if (!rb->is_active_and_enabled()) continue;
        Transform& t = rb->transform();
        if (rb->velocity.x != 0 || rb->velocity.y != 0) t.set_position(t.position() + Vec3{rb->velocity.x, rb->velocity.y, 0} * dt);
        if (rb->angular_velocity != 0) t.rotate({0, 0, rb->angular_velocity * dt}, Space::World);
    }
    // Queued colliders get their bodies before the loops below, since push() uses the body without
    // a check.
    for (Collider2DRec* r : pending_) create(*r);
    pending_.clear();
    if (regroup_) {
        regroup_ = false;
        for (auto& r : colliders_) {
            if (!r->body) continue;
            ObjectId old = r->group;
            resolve_group(*r);
            // Refilter makes Box2D ask the filter again, both for existing contacts and for pairs
            // it refused earlier.
            if (r->group != old) r->fixture->Refilter();
        }
    }
    for (auto& r : colliders_) push(*r);
    // Nothing is simulated: the step finds the pairs that new fixtures and moves brought together
    // (SetTransform asks for that) and updates which of them touch. A world without bodies has
    // none, and Box2D would still read the clock for its profile.
    if (world_->GetBodyCount() > 0) world_->Step(dt, 1, 1);

    std::vector<Touch2D>& touches = touches_;
    touches.clear();
    for (b2Contact* c = world_->GetContactList(); c; c = c->GetNext()) {
        // A contact exists as soon as bounding boxes overlap; touching means the shapes themselves
        // do.
        if (!c->IsTouching()) continue;
        Collider2DRec* a = rec_of(c->GetFixtureA());
        Collider2DRec* b = rec_of(c->GetFixtureB());
        if (a && b) touches.push_back({pair_key(a->seq, b->seq), a, b});
    }
    // Sorting allows the single merge pass below and makes the event order independent of Box2D's
    // list order.
    std::sort(touches.begin(), touches.end(), [](const Touch2D& x, const Touch2D& y) { return x.key < y.key; });
    current_.clear();
    size_t j = 0;
    for (const Touch2D& t : touches) {
        // Equal keys are neighbours after the sort, so a pair listed twice counts once.
        if (!current_.empty() && current_.back() == t.key) continue;
        current_.push_back(t.key);
        while (j < touching_.size() && touching_[j] < t.key) ++j;
        // Pairs already touching give no event: with 3 and 8 in touching_ and 3, 5 and 8 now, only
        // 5 is reported.
        if (j < touching_.size() && touching_[j] == t.key) continue;
        events_.push_back({t.a->c->id(), t.b->c->id(), t.a->go->id(), t.b->go->id(), t.a->body_obj, t.b->body_obj});
    }
    touching_.swap(current_);
}

void World2D::dispatch() {
    // Swapping first means that events queued by a handler go into events_ and wait for the next
    // dispatch, instead of growing the vector being walked.
    delivering_.swap(events_);
    for (const Contact2DEvent& e : delivering_) deliver(e);
    delivering_.clear();
}

void World2D::deliver(const Contact2DEvent& e) {
    GameObject* a = find_game_object(e.object_a);
    GameObject* b = find_game_object(e.object_b);
    // If either object is gone or inactive by now, neither side is told.
    if (!a || !b || !a->active_in_hierarchy() || !b->active_in_hierarchy()) return;
    Engine& eng = engine();
    Collision2D to_a{b, dynamic_cast<Component*>(Object::find(e.collider_b))};
    Collision2D to_b{a, dynamic_cast<Component*>(Object::find(e.collider_a))};
    // Each side's collider object and its body's object are told about the other side.
    GameObject* targets[4] = {a, find_game_object(e.body_a), b, find_game_object(e.body_b)};
    for (int i = 0; i < 4; ++i) {
        GameObject* t = targets[i];
        // When the collider sits on the body's own object, both slots hold the same pointer and
        // the earlier one wins, so it is told once.
        if (!t || std::find(targets, targets + i, t) != targets + i) continue;
        eng.send_collision_2d(*t, i < 2 ? to_a : to_b);
    }
}

// Builds an event for two given objects without any overlap test, in the form deliver() takes.
// Each side uses its first active and enabled 2D collider, or id 0 if it has none.
Contact2DEvent World2D::event_for(GameObject& a, GameObject& b) {
    auto collider = [](GameObject& go) -> ObjectId {
        for (auto& c : go.components())
            if (auto* x = dynamic_cast<Collider2D*>(c.get()); x && x->is_active_and_enabled()) return x->id();
        return 0;
    };
    GameObject* ba = body_object(a);
    GameObject* bb = body_object(b);
    return {collider(a), collider(b), a.id(), b.id(), ba ? ba->id() : 0, bb ? bb->id() : 0};
}

}  // namespace engine::physics::detail

// The 2D colliders' world on Box2D. Nothing in it is simulated: every collider is a sensor on a
// body of its own that follows its transform, and Box2D finds which pairs overlap.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/physics/records.h"

namespace engine::physics::detail {

struct Collider2DRec {
    Collider2D* c = nullptr;
    GameObject* go = nullptr;
    bool circle = false;
    uint32_t seq = 0;
    size_t index = 0;
    b2Body* body = nullptr;
    b2Fixture* fixture = nullptr;
    ObjectId group = 0;     // the Rigidbody2D's object, or the collider's own
    ObjectId body_obj = 0;  // the Rigidbody2D's object, or 0
    Vec3 built_a, built_offset, built_scale;  // what the fixture was made from
    float x = 0, y = 0, angle = 0;            // pose last pushed (radians)
};

struct Touch2D {
    uint64_t key;
    Collider2DRec* a;
    Collider2DRec* b;
};

struct Contact2DEvent {
    ObjectId collider_a = 0, collider_b = 0;
    ObjectId object_a = 0, object_b = 0;
    ObjectId body_a = 0, body_b = 0;
};

class World2D {
public:
    World2D();
    ~World2D();

    void add(Collider2D& c);
    void remove(Collider2D& c);
    void add_body(Rigidbody2D& rb);
    void remove_body(Rigidbody2D& rb);
    void regroup() { regroup_ = true; }

    // One fixed step: kinematic bodies move, transforms are pushed, overlaps found, then told.
    void step(float dt);
    void dispatch();
    void deliver(const Contact2DEvent& e);
    Contact2DEvent event_for(GameObject& a, GameObject& b);

private:
    class Filter;
    void create(Collider2DRec& r);
    void make_fixture(Collider2DRec& r, Vec3 scale);
    void push(Collider2DRec& r);
    void resolve_group(Collider2DRec& r);

    std::unique_ptr<Filter> filter_;  // outlives the world that calls it
    std::unique_ptr<b2World> world_;
    std::vector<std::unique_ptr<Collider2DRec>> colliders_;
    std::vector<Collider2DRec*> pending_;
    std::vector<Rigidbody2D*> bodies_;
    bool regroup_ = false;
    uint32_t next_seq_ = 1;
    std::vector<Touch2D> touches_;
    std::vector<uint64_t> touching_;  // sorted keys of the pairs touching after the last step
    std::vector<uint64_t> current_;
    std::vector<Contact2DEvent> events_;
    std::vector<Contact2DEvent> delivering_;
};

}  // namespace engine::physics::detail

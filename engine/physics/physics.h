// 3D physics (rigid bodies, colliders, queries, a character controller) and the 2D colliders of
// the reward wheels. Units: metres, seconds, kilograms; angular velocities in radians per second
// (3D) and degrees per second (2D). The world steps in the engine's fixed steps; contacts that
// begin in a step are delivered after it (see docs/physics.md for the order of things).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/watched.h"

namespace engine {

namespace physics::detail {
struct BodyRec;
struct ColliderRec;
struct Collider2DRec;
class World;
class World2D;
}  // namespace physics::detail

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// A rigid body moves its object and the colliders on it and on its children (those without a
// body of their own nearer to them). Its centre is its object's position.
class Rigidbody : public Component {
public:
    static constexpr const char* kTypeName = "Rigidbody";

    float mass() const { return mass_; }
    void set_mass(float kg);
    // Linear and angular damping per second: velocity shrinks by 1 / (1 + drag * dt) each step.
    float drag() const { return drag_; }
    void set_drag(float d);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float d);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    // A kinematic body follows its transform and is not moved by forces or contacts.
    bool is_kinematic() const { return is_kinematic_; }
    void set_is_kinematic(bool on);

    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;  // world axes
    void set_angular_velocity(Vec3 w);

    // Forces and torques act during the next step only; impulses and velocity changes at once.
    // None of them moves a kinematic body.
    void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
    void add_torque(Vec3 torque, ForceMode mode = ForceMode::Force);      // world axes
    void add_relative_torque(Vec3 torque, ForceMode mode = ForceMode::Force);  // the body's own axes
    // For a centre C within `radius` of `point`: force × (1 − |C − point| / radius) along the
    // direction from point − (0, upwards_modifier, 0) to C. Nothing beyond the radius, and nothing
    // when that direction is zero (the centre exactly at a lowered point).
    void add_explosion_force(float force, Vec3 point, float radius, float upwards_modifier = 0,
                             ForceMode mode = ForceMode::Force);
    // Places the body's object; a kinematic body gets the velocity of that move in the next step.
    void move_position(Vec3 p);
    void move_rotation(Quat q);
    bool is_sleeping() const;
    void wake_up();

    void on_enable() override;
    void on_disable() override;

private:
    friend class physics::detail::World;
    float mass_ = 1;
    float drag_ = 0;
    float angular_drag_ = 0.05f;
    bool use_gravity_ = true;
    bool is_kinematic_ = false;
    // What the body starts with when it joins the world (and what it answers while out of it).
    Vec3 velocity_;
    Vec3 angular_velocity_;
    physics::detail::BodyRec* rec_ = nullptr;
    bool pending_ = false;  // waiting to join the world at the next flush
    uint32_t pending_at_ = 0;  // its place in the world's list of those
    physics::detail::BodyRec* body();  // joins the world first if it is due to
};

// Colliders: a shape on their object, scaled by its lossy scale; `center` is in the object's
// local space. A trigger reports overlaps instead of pushing back.
class Collider : public Component {
public:
    static constexpr const char* kTypeName = "Collider";
    // The fields that shape a collider are watched: the world mirrors them into Bullet and, told
    // of every write, need not read them all again before each query.
    Watched<Vec3> center;
    Watched<bool> is_trigger = false;

    // The body this collider moves with (or reports for, when it is a trigger), or null.
    Rigidbody* attached_rigidbody();

    void on_enable() override;
    void on_disable() override;

    // Which shape a collider is, fixed by its class: the world reads it for each collider it takes
    // in, where asking the type system was a walk of the class tree per shape tried.
    enum class Shape : uint8_t { Box, Sphere, Capsule, Controller };

protected:
    Collider() = default;
    explicit Collider(Shape s) : shape_(s) {}

private:
    friend class physics::detail::World;
    physics::detail::ColliderRec* rec_ = nullptr;
    uint32_t seq_ = 0;  // 0 until first registered; orders contact events and keys ignored pairs
    Shape shape_ = Shape::Box;
};

class BoxCollider : public Collider {
public:
    Watched<Vec3> size = Vec3::one();
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    Watched<float> radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    Watched<float> radius = 0.5f;
    Watched<float> height = 2;        // end to end, caps included
    Watched<int32_t> direction = 1;   // 0 = X, 1 = Y, 2 = Z of the object's local axes
};

enum CollisionFlags : uint32_t { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

// An upright capsule moved only by move(): it slides along what it meets and never falls by itself.
// Other bodies bump into it; it ignores `is_trigger`.
class CharacterController : public Collider {
public:
    CharacterController() : Collider(Shape::Controller) {}
    Watched<float> radius = 0.5f;
    Watched<float> height = 2;
    float skin_width = 0.01f;  // the gap it keeps from what it touches

    // Moves by `motion` (world units), stopping at and sliding along solid colliders. Returns
    // CollisionFlags of what it touched.
    uint32_t move(Vec3 motion);
    bool is_grounded() const { return (last_flags_ & kCollidedBelow) != 0; }
    uint32_t collision_flags() const { return last_flags_; }

private:
    uint32_t last_flags_ = kCollidedNone;
};

// 2D colliders for the reward wheels: they follow their transforms (x, y and the rotation about Z,
// with the lossy scale) and report "2D collision begins" when two of them start to overlap.
// `offset` and `size` use x and y only.
class Collider2D : public Component {
public:
    static constexpr const char* kTypeName = "Collider2D";
    Vec3 offset;

    void on_enable() override;
    void on_disable() override;

private:
    friend class physics::detail::World2D;
    physics::detail::Collider2DRec* rec_ = nullptr;
    uint32_t seq_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    Vec3 size = {1, 1, 0};
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
};

// A kinematic 2D body: the colliders on its object and children move together, never meet each
// other, and report this body's object too. Each fixed step it moves its transform by its velocity.
class Rigidbody2D : public Component {
public:
    static constexpr const char* kTypeName = "Rigidbody2D";
    Vec3 velocity;               // units per second, x and y
    float angular_velocity = 0;  // degrees per second about Z

    void on_enable() override;
    void on_disable() override;
};

namespace physics {

constexpr int32_t kAllLayers = -1;

struct OverlapHit {
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;  // null for a collider without a body
};

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

// Queries see the scene as it is now (transforms moved by code included). `mask` selects layers
// (bit n = layer n). Results are in the order the colliders joined the world.
std::vector<OverlapHit> overlap_sphere(Vec3 center, float radius, int32_t mask = kAllLayers,
                                       bool include_triggers = true);
// The nearest collider along the ray; a ray starting inside a collider does not hit it. A
// max_distance beyond 100 km is taken as 100 km.
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance, int32_t mask = kAllLayers,
                                  bool include_triggers = true);

// The layer-collision matrix of the running engine: every pair collides until told otherwise.
// Layers outside 0..31 throw std::out_of_range.
void set_layer_collision(int layer_a, int layer_b, bool collide);
bool layers_collide(int layer_a, int layer_b);
// One pair of colliders passes through each other (contacts and the character controller alike)
// until un-ignored or the scene unloads.
void ignore_collision(Collider& a, Collider& b, bool ignore = true);

Vec3 gravity();
void set_gravity(Vec3 g);

// A contact that begins now, dispatched as the physics dispatches one (to both objects and to the
// objects of their bodies). Nothing is sent when either object is inactive in hierarchy.
void inject_collision(GameObject& a, GameObject& b);
void inject_trigger(GameObject& a, GameObject& b);
void inject_particle(GameObject& system, GameObject& other);
void inject_collision_2d(GameObject& a, GameObject& b);

}  // namespace physics
}  // namespace engine

// The physics components: what game code calls, and their reflected names.
#include "engine/core/reflect.h"
#include "engine/physics/world.h"

RS_ENUM_NAMES(engine::ForceMode, "Force", "Impulse", "VelocityChange", "Acceleration");

namespace engine {

using physics::detail::World;
using physics::detail::to_vec;
using physics::detail::bt;

namespace {
// Null when there is no current physics world, in which case the components only keep their own
// values.
World* world() { return World::current(); }
}  // namespace

// Rigidbody ------------------------------------------------------------------------------------------

void Rigidbody::on_enable() {
    if (World* w = world()) w->add_body(*this);
}

void Rigidbody::on_disable() {
    if (World* w = world()) w->remove_body(*this);
}

// A body may not be built yet when its component is enabled, so this flushes the world's waiting
// work and reads rec_ again. The result can still be null, for a disabled component or without a
// world, and callers must check it.
physics::detail::BodyRec* Rigidbody::body() {
    if (!rec_ && is_active_and_enabled())
        if (World* w = world()) w->flush();
    return rec_;
}

void Rigidbody::set_mass(float kg) {
    // Stored first, since the update call passes only the record and no mass. Without a record the
    // value just waits in the component. This setter and those below take a record to mean that a
    // world exists.
    mass_ = kg;
    if (rec_) world()->update_mass(*rec_);
}

void Rigidbody::set_drag(float d) {
    drag_ = d;
    if (rec_) world()->update_damping(*rec_);
}

void Rigidbody::set_angular_drag(float d) {
    angular_drag_ = d;
    if (rec_) world()->update_damping(*rec_);
}

void Rigidbody::set_use_gravity(bool on) {
    use_gravity_ = on;
    if (rec_) world()->update_gravity(*rec_);
}

void Rigidbody::set_is_kinematic(bool on) {
    is_kinematic_ = on;
    if (rec_) world()->set_kinematic(*rec_, on);
}

// Bullet changes the velocity as it simulates, so its value wins while there is a body; the stored
// one answers otherwise.
Vec3 Rigidbody::velocity() const { return rec_ ? to_vec(rec_->bt->getLinearVelocity()) : velocity_; }

void Rigidbody::set_velocity(Vec3 v) {
    velocity_ = v;
    // A kinematic body keeps the value only in velocity_; Bullet is not told.
    if (auto* b = body(); b && !b->kinematic) {
        b->bt->setLinearVelocity(bt(v));
        // Setting a velocity does not wake a sleeping Bullet body, which would otherwise stay
        // where it is.
        b->bt->activate(true);
    }
}

Vec3 Rigidbody::angular_velocity() const {
    return rec_ ? to_vec(rec_->bt->getAngularVelocity()) : angular_velocity_;
}

void Rigidbody::set_angular_velocity(Vec3 w) {
    angular_velocity_ = w;
    if (auto* b = body(); b && !b->kinematic) {
        b->bt->setAngularVelocity(bt(w));
        b->bt->activate(true);
    }
}

void Rigidbody::add_force(Vec3 force, ForceMode mode) {
    auto* b = body();
    if (!b || b->kinematic) return;
    btRigidBody& r = *b->bt;
    // Force and Acceleration add up until the next simulation step; Impulse and VelocityChange
    // alter the velocity at once. For a value of 10 on a mass of 2, Force accelerates by 5 and
    // Acceleration by 10, as it is first scaled to a force of 20. Impulse adds 5 to the velocity
    // and VelocityChange adds 10.
    switch (mode) {
        case ForceMode::Force: r.applyCentralForce(bt(force)); break;
        case ForceMode::Acceleration: r.applyCentralForce(bt(force) / r.getInvMass()); break;
        case ForceMode::Impulse: r.applyCentralImpulse(bt(force)); break;
        case ForceMode::VelocityChange: r.setLinearVelocity(r.getLinearVelocity() + bt(force)); break;
    }
    r.activate(true);
}

void Rigidbody::add_torque(Vec3 torque, ForceMode mode) {
    auto* b = body();
    if (!b || b->kinematic) return;
    btRigidBody& r = *b->bt;
    btVector3 t = bt(torque);
    // Acceleration and velocity change are the same for every inertia: scale by it in body axes.
    auto times_inertia = [&](btVector3 v) {
        // The transpose of a rotation is its inverse, so it takes the vector into body axes, where
        // the inertia is one number per axis; the basis then takes it back. Bullet divides by the
        // same inertia: an acceleration of 3 about an axis of inertia 2 becomes a torque of 6 and
        // ends as 3 again.
        const btMatrix3x3& basis = r.getWorldTransform().getBasis();
        return basis * ((basis.transpose() * v) * r.getLocalInertia());
    };
    switch (mode) {
        case ForceMode::Force: r.applyTorque(t); break;
        case ForceMode::Acceleration: r.applyTorque(times_inertia(t)); break;
        case ForceMode::Impulse: r.applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: r.setAngularVelocity(r.getAngularVelocity() + t); break;
    }
    r.activate(true);
}

void Rigidbody::add_relative_torque(Vec3 torque, ForceMode mode) {
    auto* b = body();
    if (!b || b->kinematic) return;
    // Only the axes change here: the torque is turned from the body's into the world's, and
    // add_torque handles the mode and the waking.
    add_torque(to_vec(b->bt->getWorldTransform().getBasis() * bt(torque)), mode);
}

void Rigidbody::add_explosion_force(float force, Vec3 point, float radius, float upwards_modifier, ForceMode mode) {
    auto* b = body();
    // Written as a negation so that a NaN radius is refused too; zero would divide by zero below.
    if (!b || b->kinematic || !(radius > 0)) return;
    Vec3 c = to_vec(b->bt->getCenterOfMassPosition());
    float d = distance(c, point);
    if (d > radius) return;
    // The push is aimed from a point lowered by upwards_modifier, which tilts it upwards. The
    // distance d is still measured from the real point, so the lift does not weaken the force.
    Vec3 dir = (c - (point - Vec3{0, upwards_modifier, 0})).normalized();
    // Fades linearly to nothing at the edge: at distance 4 of radius 10, 0.6 of the force is left.
    add_force(dir * (force * (1 - d / radius)), mode);
}

// Both moves set the transform at once; no velocity is given and no path is tested here.
void Rigidbody::move_position(Vec3 p) { transform().set_position(p); }
void Rigidbody::move_rotation(Quat q) { transform().set_rotation(q); }

// A body not built yet and a kinematic one both count as awake. Asking does not flush the world.
bool Rigidbody::is_sleeping() const { return rec_ && !rec_->kinematic && !rec_->bt->isActive(); }

void Rigidbody::wake_up() {
    if (auto* b = body()) b->bt->activate(true);
}

// Colliders ------------------------------------------------------------------------------------------

void Collider::on_enable() {
    if (World* w = world()) w->add_collider(*this);
}

void Collider::on_disable() {
    if (World* w = world()) w->remove_collider(*this);
}

Rigidbody* Collider::attached_rigidbody() {
    // A pending record may not know its body yet, so the world is flushed before the answer is
    // read. A collider with no body gives null.
    if (rec_ && rec_->pending)
        if (World* w = world()) w->flush();
    return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

uint32_t CharacterController::move(Vec3 motion) {
    World* w = world();
    // The flags are kept as well as returned; without a world the controller does not move and
    // reports no contact.
    last_flags_ = w ? w->move_controller(*this, motion) : kCollidedNone;
    return last_flags_;
}

void Collider2D::on_enable() {
    // The 2D components go to a separate 2D world, reached through the same current world as the
    // 3D ones.
    if (World* w = world()) w->world2d().add(*this);
}

void Collider2D::on_disable() {
    if (World* w = world()) w->world2d().remove(*this);
}

void Rigidbody2D::on_enable() {
    if (World* w = world()) w->world2d().add_body(*this);
}

void Rigidbody2D::on_disable() {
    if (World* w = world()) w->world2d().remove_body(*this);
}

// Reflection -----------------------------------------------------------------------------------------

RS_REFLECT(Rigidbody) {
    // These are properties, not fields, so that a write through reflection runs the setter and
    // reaches the Bullet body just as a call from code does.
    r.property("mass", &Rigidbody::mass, &Rigidbody::set_mass);
    r.property("drag", &Rigidbody::drag, &Rigidbody::set_drag);
    r.property("angular_drag", &Rigidbody::angular_drag, &Rigidbody::set_angular_drag);
    r.property("use_gravity", &Rigidbody::use_gravity, &Rigidbody::set_use_gravity);
    r.property("is_kinematic", &Rigidbody::is_kinematic, &Rigidbody::set_is_kinematic);
    r.property("velocity", &Rigidbody::velocity, &Rigidbody::set_velocity);
    r.property("angular_velocity", &Rigidbody::angular_velocity, &Rigidbody::set_angular_velocity);
    r.op("add_force", &Rigidbody::add_force);
    r.op("add_relative_torque", &Rigidbody::add_relative_torque);
    r.op("move_position", &Rigidbody::move_position);
}

RS_REFLECT(Collider) {
    r.abstract();
    // Colliders list their shape as fields, so no setter runs when one is written through
    // reflection.
    r.field("center", &Collider::center);
    r.field("is_trigger", &Collider::is_trigger);
}

RS_REFLECT(BoxCollider) {
    r.base<Collider>();
    r.field("size", &BoxCollider::size);
}

RS_REFLECT(SphereCollider) {
    r.base<Collider>();
    r.field("radius", &SphereCollider::radius);
}

RS_REFLECT(CapsuleCollider) {
    r.base<Collider>();
    r.field("radius", &CapsuleCollider::radius);
    r.field("height", &CapsuleCollider::height);
    r.field("direction", &CapsuleCollider::direction);
}

RS_REFLECT(CharacterController) {
    r.base<Collider>();
    r.field("radius", &CharacterController::radius);
    r.field("height", &CharacterController::height);
    r.field("skin_width", &CharacterController::skin_width);
}

RS_REFLECT(Collider2D) {
    r.abstract();
    r.field("offset", &Collider2D::offset);
}

RS_REFLECT(BoxCollider2D) {
    r.base<Collider2D>();
    r.field("size", &BoxCollider2D::size);
}

RS_REFLECT(CircleCollider2D) {
    r.base<Collider2D>();
    r.field("radius", &CircleCollider2D::radius);
}

RS_REFLECT(Rigidbody2D) {
    // Unlike the 3D body's velocities, these are read and written directly in the component.
    r.field("velocity", &Rigidbody2D::velocity);
    r.field("angular_velocity", &Rigidbody2D::angular_velocity);
}

}  // namespace engine

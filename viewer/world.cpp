/*
 * Flattens the engine's object tree into coloured primitives and builds the matrices to view them
 * with. collect_world sends each root to visit, which recurses through active children, turns each
 * world pose into a matrix and picks either a fixed block model or shapes derived from colliders
 * and sprites. Particles are added afterwards, straight from the live systems. camera_view walks
 * the same tree separately to choose a camera, and project reuses its two matrices to map a point
 * to pixels. Nothing is kept between calls except the constant block tables.
 */
#include "viewer/world.h"

#include <cmath>
#include <string_view>

#include "engine/media/media.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

namespace viewer {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Element (row, column) sits at index column * 4 + row. In a * b the right-hand matrix acts on a
// point first, so object * part places the part inside the object's space.
Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

Mat4 pose_matrix(Vec3 p, Quat q, Vec3 s) {
    // The rotated unit axes, each stretched by its own scale, become the first three columns and
    // the position becomes the fourth. A point is therefore scaled, then rotated, then moved.
    Vec3 x = q * Vec3{1, 0, 0}, y = q * Vec3{0, 1, 0}, z = q * Vec3{0, 0, 1};
    return {x.x * s.x, x.y * s.x, x.z * s.x, 0, y.x * s.y, y.y * s.y, y.z * s.y, 0,
            z.x * s.z, z.y * s.z, z.z * s.z, 0, p.x,       p.y,       p.z,       1};
}

namespace {

// Because the object's matrix is on the left, its scale and rotation also act on the offset: at
// object scale 2, an offset of 1.3 up lands 2.6 above the origin.
Mat4 part(const Mat4& object, Vec3 offset, Vec3 size) { return object * pose_matrix(offset, Quat::identity(), size); }

// The offset is the block's centre and the size its full extent, so a box 1 high at y 1.3 spans
// 0.8 to 1.8.
struct Part {
    Shape::Kind kind;
    Vec3 offset, size;
};

// The five forms and the transformation model, each its own shape of a few blocks (local space,
// the object's origin at the feet, forward along +Z).
const std::vector<Part>* form_parts(std::string_view name, engine::Color& color) {
    // The tables are static because callers receive pointers to them, which must outlive the call.
    static const std::vector<Part> robo{{Shape::Box, {0, 1.3f, 0}, {0.9f, 1.f, 0.5f}},
                                        {Shape::Box, {0, 2.f, 0}, {0.45f, 0.4f, 0.4f}},
                                        {Shape::Box, {0.22f, 0.4f, 0}, {0.3f, 0.8f, 0.3f}},
                                        {Shape::Box, {-0.22f, 0.4f, 0}, {0.3f, 0.8f, 0.3f}},
                                        {Shape::Box, {0.6f, 1.3f, 0}, {0.25f, 0.8f, 0.25f}},
                                        {Shape::Box, {-0.6f, 1.3f, 0}, {0.25f, 0.8f, 0.25f}}};
    static const std::vector<Part> car{{Shape::Box, {0, 0.5f, 0}, {2.f, 0.6f, 4.f}},
                                       {Shape::Box, {0, 1.05f, -0.2f}, {1.6f, 0.5f, 2.f}},
                                       {Shape::Cylinder, {0, 0.35f, 1.3f}, {0.7f, 2.1f, 0.7f}},
                                       {Shape::Cylinder, {0, 0.35f, -1.3f}, {0.7f, 2.1f, 0.7f}}};
    static const std::vector<Part> leopard{{Shape::Box, {0, 1.f, 0}, {0.8f, 0.7f, 2.f}},
                                           {Shape::Box, {0, 1.3f, 1.2f}, {0.5f, 0.5f, 0.6f}},
                                           {Shape::Box, {0.3f, 0.35f, 0.7f}, {0.2f, 0.7f, 0.2f}},
                                           {Shape::Box, {-0.3f, 0.35f, 0.7f}, {0.2f, 0.7f, 0.2f}},
                                           {Shape::Box, {0.3f, 0.35f, -0.7f}, {0.2f, 0.7f, 0.2f}},
                                           {Shape::Box, {-0.3f, 0.35f, -0.7f}, {0.2f, 0.7f, 0.2f}}};
    static const std::vector<Part> heli{{Shape::Sphere, {0, 1.f, 0}, {1.6f, 1.4f, 2.6f}},
                                        {Shape::Box, {0, 1.2f, -2.2f}, {0.3f, 0.3f, 2.5f}},
                                        {Shape::Box, {0, 1.85f, 0}, {5.f, 0.05f, 0.3f}},
                                        {Shape::Box, {0, 1.85f, 0}, {0.3f, 0.05f, 5.f}}};
    static const std::vector<Part> plane{{Shape::Box, {0, 1.f, 0}, {0.8f, 0.8f, 5.f}},
                                         {Shape::Box, {0, 1.f, 0.3f}, {7.f, 0.12f, 1.2f}},
                                         {Shape::Box, {0, 1.6f, -2.2f}, {0.12f, 1.f, 0.8f}},
                                         {Shape::Box, {0, 1.1f, -2.2f}, {2.4f, 0.1f, 0.6f}}};
    // The comma operator sets the colour first and then yields the table's address. When no name
    // matches, color is left untouched, so callers may read it only after a non-null result.
    if (name == "robo") return color = palette::robo, &robo;
    if (name == "car") return color = palette::car, &car;
    if (name == "robotleopard") return color = palette::robotleopard, &leopard;
    if (name == "helicopter") return color = palette::helicopter, &heli;
    if (name == "plane") return color = palette::plane, &plane;
    return nullptr;
}

bool has_component(const GameObject& g, std::string_view cls) { return g.get_component(cls) != nullptr; }

bool is_projectile(const GameObject& g) {
    return has_component(g, "MoverBullet") || has_component(g, "MoverMissile") || has_component(g, "Damage");
}

// The colour of a collider by what its object is.
engine::Color collider_color(const GameObject& g, const engine::Collider& c, Vec3 world_size) {
    // The first match wins, so the order is a priority: a trigger is drawn translucent even if its
    // object is also tagged as traffic or is a projectile.
    if (c.is_trigger) return palette::trigger;
    // Only box colliders arrive with a real world size; the other kinds pass an empty one and
    // count as ground by name alone.
    if (g.name == "Ground" || (world_size.x >= 100 && world_size.z >= 100)) return palette::ground;
    if (g.compare_tag("TrafficCar") || has_component(g, "DamageReceiver")) return palette::traffic;
    if (is_projectile(g)) return palette::projectile;
    if (g.template_origin() != 0) return palette::wreck;
    return palette::collider;
}

void capsule(std::vector<Shape>& out, const Mat4& object, Vec3 center, float radius, float height, int axis,
             engine::Color color) {
    // The height includes both round ends. Height 2 and radius 0.5 leave a body of 1 with spheres
    // centred at -0.5 and 0.5, reaching -1 to 1. If the height is under two radii, the clamp
    // leaves a zero-length body and two coinciding spheres.
    float body = std::max(0.f, height - 2 * radius);
    // The cylinder runs along Y, so axis 0 turns it onto X and axis 2 onto Z; any other value
    // keeps it upright.
    Quat turn = axis == 0 ? Quat::euler(0, 0, 90) : axis == 2 ? Quat::euler(90, 0, 0) : Quat::identity();
    Mat4 m = object * pose_matrix(center, turn, {1, 1, 1});
    out.push_back({Shape::Cylinder, m * pose_matrix({}, Quat::identity(), {2 * radius, body, 2 * radius}), color});
    for (float end : {-body / 2, body / 2})
        out.push_back({Shape::Sphere, m * pose_matrix({0, end, 0}, Quat::identity(), Vec3::one() * (2 * radius)), color});
}

void colliders(const GameObject& g, const Mat4& m, Vec3 lossy, std::vector<Shape>& out) {
    for (auto& comp : g.components()) {
        auto* c = dynamic_cast<const engine::Collider*>(comp.get());
        if (!c || !c->enabled()) continue;
        Vec3 center = c->center;
        if (auto* b = dynamic_cast<const engine::BoxCollider*>(c)) {
            Vec3 size = b->size;
            // The world size serves only the ground test, e.g. a size of 10 at scale 10 gives 100.
            // The shape itself takes the local size, since m already carries the scale.
            Vec3 world = engine::scale(size, lossy);
            out.push_back({Shape::Box, part(m, center, size), collider_color(g, *c, world)});
        } else if (auto* s = dynamic_cast<const engine::SphereCollider*>(c)) {
            float d = 2 * s->radius;
            out.push_back({Shape::Sphere, part(m, center, {d, d, d}), collider_color(g, *c, {})});
        } else if (auto* k = dynamic_cast<const engine::CapsuleCollider*>(c)) {
            capsule(out, m, center, k->radius, k->height, k->direction, collider_color(g, *c, {}));
        } else if (auto* cc = dynamic_cast<const engine::CharacterController*>(c)) {
            // A character controller has its axis fixed to 1, so it stands along the object's own
            // Y.
            capsule(out, m, center, cc->radius, cc->height, 1, collider_color(g, *c, {}));
        }
    }
}

// The reward wheels' 2D colliders, as flat cards and discs in the XY plane.
void colliders_2d(const GameObject& g, const Mat4& m, std::vector<Shape>& out) {
    for (auto& comp : g.components()) {
        if (!comp->enabled()) continue;
        if (auto* b = dynamic_cast<const engine::BoxCollider2D*>(comp.get()))
            out.push_back({Shape::Box, part(m, b->offset, {b->size.x, b->size.y, 0.05f}), palette::collider_2d});
        else if (auto* c = dynamic_cast<const engine::CircleCollider2D*>(comp.get()))
            out.push_back({Shape::Cylinder, m * pose_matrix(c->offset, Quat::euler(90, 0, 0), {2 * c->radius, 0.05f, 2 * c->radius}),
                           palette::collider_2d});
    }
}

void visit(const GameObject& g, std::vector<Shape>& out) {
    // Returning here also skips the whole subtree.
    if (!g.active_in_hierarchy()) return;
    auto pose = g.transform().world_pose();
    Mat4 m = pose_matrix(pose.position, pose.rotation, pose.scale);
    engine::Color color;
    // A recognised name replaces the object's own colliders and sprite with the block model; its
    // children are still visited below.
    if (const auto* parts = form_parts(g.name, color)) {
        for (const Part& p : *parts) out.push_back({p.kind, part(m, p.offset, p.size), color});
    } else if (has_component(g, "Tranformationplayer")) {
        form_parts("robo", color);
        // The blocks are those of "robo", but they take the transformation colour instead of the
        // one form_parts wrote to color.
        for (const Part& p : *form_parts("robo", color)) out.push_back({p.kind, part(m, p.offset, p.size), palette::transformation});
    } else {
        colliders(g, m, pose.scale, out);
        colliders_2d(g, m, out);
        // A projectile without a collider still shows while it flies.
        if (is_projectile(g) && !g.get_component<engine::Collider>())
            out.push_back({Shape::Sphere, part(m, {}, {0.3f, 0.3f, 0.3f}), palette::projectile});
        if (auto* s = g.get_component<engine::SpriteRenderer>(); s && s->enabled()) {
            // A missing sprite or a non-positive pixels_per_unit falls back to a 1 by 1 card,
            // which also avoids dividing by zero. A 200 pixel wide rect at 100 pixels per unit
            // becomes 2 units.
            float w = 1, h = 1;
            if (s->sprite && s->sprite->pixels_per_unit > 0) {
                w = s->sprite->rect.width / s->sprite->pixels_per_unit;
                h = s->sprite->rect.height / s->sprite->pixels_per_unit;
            }
            engine::Color c{s->color.x * palette::sprite.x, s->color.y * palette::sprite.y, s->color.z * palette::sprite.z, s->color.w};
            // The card spans z -0.01 to 0.01 and the spoke after it -0.03 to -0.01, so the spoke
            // lies against the -Z face. At length h/2 centred on h/4, it runs from the middle to
            // the top edge.
            out.push_back({Shape::Box, part(m, {}, {w, h, 0.02f}), c});
            // A spoke, so a turning wheel is seen to turn.
            out.push_back({Shape::Box, part(m, {0, h / 4, -0.02f}, {w * 0.06f, h / 2, 0.02f}), {0.1f, 0.1f, 0.1f, 1}});
        }
    }
    // Each child reads its own world pose, so no parent matrix is handed down.
    for (engine::Transform* t : g.transform().children()) visit(t->game_object(), out);
}

}  // namespace

void collect_world(const engine::Engine& e, std::vector<Shape>& out) {
    e.visit_roots([&](GameObject& root) { visit(root, out); });
    for (const auto& ref : engine::ParticleSystem::live()) {
        engine::ParticleSystem* ps = ref.get();
        if (!ps) continue;
        // Particle positions are used as world coordinates, without the system's own transform.
        for (const auto& p : ps->particles())
            out.push_back({Shape::Box, pose_matrix(p.position, Quat::identity(), {0.25f, 0.25f, 0.25f}), palette::particle});
    }
}

CameraView camera_view(const engine::Engine& e, float aspect) {
    const engine::Camera* found = nullptr;
    const engine::Camera* first = nullptr;
    e.visit_roots([&](GameObject& root) {
        std::vector<GameObject*> stack{&root};
        // Once a tagged camera is found, the loop ends here, and for later roots it does not
        // start.
        while (!stack.empty() && !found) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g->active_in_hierarchy()) continue;
            if (auto* c = g->get_component<engine::Camera>(); c && c->enabled()) {
                if (!first) first = c;
                if (g->compare_tag("MainCamera")) found = c;
            }
            auto& kids = g->transform().children();
            // Pushing the children in reverse makes the stack pop them in their listed order,
            // which decides which camera counts as first.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->game_object());
        }
    });
    if (!found) found = first;

    CameraView v;
    Vec3 pos{0, 12, -25};
    Quat rot = Quat::look_rotation((Vec3{0, 0, 0} - pos).normalized());
    float fov = 60;
    bool ortho = false;
    float ortho_size = 5;
    if (found) {
        auto pose = found->transform().world_pose();
        pos = pose.position;
        rot = pose.rotation;
        fov = found->field_of_view;
        ortho = found->orthographic;
        ortho_size = found->orthographic_size;
        v.from_scene = true;
    }
    v.position = pos;
    // World to camera space (x right, y up, z forward), then z turned round for OpenGL.
    Quat inv = rot.inverse();
    // The view undoes the camera's pose: r * t moves the world by -pos first and then applies the
    // inverse rotation. The camera's scale is left out.
    Mat4 r = pose_matrix({}, inv, {1, 1, 1});
    Mat4 t = pose_matrix(-pos, Quat::identity(), {1, 1, 1});
    Mat4 flip = identity();
    // Index 10 is the z diagonal, so a point 5 units ahead of the camera ends up at z = -5.
    flip[10] = -1;
    v.view = flip * r * t;

    const float n = 0.1f, f = 3000.f;
    Mat4 p{};
    if (ortho) {
        // The orthographic size is half the visible height: size 5 at aspect 2 shows 10 units up
        // and 20 across.
        float h = ortho_size, w = ortho_size * aspect;
        p = {1 / w, 0, 0, 0, 0, 1 / h, 0, 0, 0, 0, -2 / (f - n), 0, 0, 0, -(f + n) / (f - n), 1};
    } else {
        // The field of view is vertical and in degrees; 90 gives k = 1, and a narrower angle gives
        // a larger k and so more magnification. The aspect divides only the x term.
        float k = 1 / std::tan(fov * engine::kDeg2Rad / 2);
        p = {k / aspect, 0, 0, 0, 0, k, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
    }
    v.projection = p;
    return v;
}

bool project(const CameraView& cam, Vec3 p, int width, int height, float& sx, float& sy) {
    Mat4 m = cam.projection * cam.view;
    float c[4];
    for (int row = 0; row < 4; ++row) c[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    // With the perspective matrix c[3] is the distance ahead of the camera, so this also guards
    // the divisions below. On false, sx and sy are left unwritten.
    if (c[3] <= 1e-6f) return false;
    sx = (c[0] / c[3] + 1) / 2 * width;
    // Clip space has y up while pixels count down, hence the sign: 1 maps to 0 and -1 to height.
    // Nothing is clamped, so a point outside the view gives coordinates outside the window.
    sy = (1 - c[1] / c[3]) / 2 * height;
    return true;
}

}  // namespace viewer

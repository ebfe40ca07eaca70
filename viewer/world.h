// What the viewer draws of the 3D world, as plain data: each collider, form, car, wreck piece,
// projectile and particle as a shape with a model matrix and a colour, and the main camera's
// matrices. Reads the engine's state only; needs no display.
#pragma once

#include <array>
#include <vector>

#include "engine/core/engine.h"

namespace viewer {

using Mat4 = std::array<float, 16>;  // column-major, as OpenGL takes it

Mat4 identity();
Mat4 operator*(const Mat4& a, const Mat4& b);
// Translation, rotation and scale of an object (or a part of one) in world space.
Mat4 pose_matrix(engine::Vec3 position, engine::Quat rotation, engine::Vec3 scale);

struct Shape {
    enum Kind { Box, Sphere, Cylinder } kind;  // unit cube (-0.5..0.5), sphere of radius 0.5, cylinder
                                               // of radius 0.5 and height 1 along Y
    Mat4 model;
    engine::Color color;
};

// The colours the world is drawn in, one per kind of thing.
namespace palette {
inline constexpr engine::Color ground{0.36f, 0.48f, 0.36f, 1};
inline constexpr engine::Color collider{0.62f, 0.62f, 0.66f, 1};
inline constexpr engine::Color trigger{0.5f, 0.9f, 1.f, 0.25f};
inline constexpr engine::Color traffic{0.85f, 0.12f, 0.12f, 1};
inline constexpr engine::Color wreck{0.42f, 0.27f, 0.16f, 1};
inline constexpr engine::Color projectile{1.f, 0.95f, 0.35f, 1};
inline constexpr engine::Color particle{1.f, 0.55f, 0.1f, 1};
inline constexpr engine::Color sprite{0.9f, 0.9f, 0.9f, 1};
inline constexpr engine::Color collider_2d{0.95f, 0.85f, 0.6f, 1};
inline constexpr engine::Color robo{0.2f, 0.4f, 0.95f, 1};
inline constexpr engine::Color car{0.95f, 0.8f, 0.1f, 1};
inline constexpr engine::Color robotleopard{0.95f, 0.45f, 0.05f, 1};
inline constexpr engine::Color helicopter{0.15f, 0.75f, 0.25f, 1};
inline constexpr engine::Color plane{0.1f, 0.8f, 0.9f, 1};
inline constexpr engine::Color transformation{0.65f, 0.25f, 0.9f, 1};
}  // namespace palette

// Every shape of the loaded scenes that is active in hierarchy, appended to `out`.
void collect_world(const engine::Engine& e, std::vector<Shape>& out);

struct CameraView {
    Mat4 view;
    Mat4 projection;
    engine::Vec3 position;
    bool from_scene = false;  // false: no camera in the scene, a default view looks at the origin
};
// The scene's main camera (tagged "MainCamera", else the first enabled Camera) for a viewport of
// that aspect ratio (width / height).
CameraView camera_view(const engine::Engine& e, float aspect);

// Where a world point lands on a window of that size (pixels from the top left); false when it
// lies behind the camera.
bool project(const CameraView& cam, engine::Vec3 p, int width, int height, float& sx, float& sy);

}  // namespace viewer

// What the game needs of a camera beyond the engine's Camera component: the main camera, its
// orthographic size and the projection of a world point to the screen (pixels, origin at the
// bottom left, as the immediate-mode pass's callers expect to flip it themselves).
#pragma once

#include <cmath>

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

// The first enabled Camera on an active object tagged "MainCamera", or null.
engine::Camera* main_camera();

// The camera's "orthographic_size" when the engine reflects one, else the common default of 5.
float orthographic_size(const engine::Camera& camera);

struct ScreenPoint {
    float x = 0, y = 0;
    float depth = 0;  // along the camera's forward axis; not in front when <= 0
};
// Perspective projection with the camera's vertical field of view onto the gui screen size.
ScreenPoint world_to_screen(const engine::Camera& camera, engine::Vec3 world);
// The same, with the camera's world pose already worked out.
ScreenPoint world_to_screen(const engine::Camera& camera, const engine::Transform::Pose& view, engine::Vec3 world);

// world_to_screen for many points seen from one camera pose: the inverse rotation, the tangent of
// half the field of view and the screen size are taken once. The answers are world_to_screen's,
// bit for bit, while the camera's field of view and the screen size stay as they were.
class ScreenProjection {
public:
    ScreenProjection(const engine::Camera& camera, const engine::Transform::Pose& view);
    ScreenPoint operator()(engine::Vec3 world) const {
        const engine::Vec3 local = inverse_ * (world - position_);
        ScreenPoint p;
        p.depth = local.z;
        if (std::fabs(local.z) < 1e-6f) return p;
        p.x = (local.x / (local.z * half_width_) + 1) * 0.5f * width_;
        p.y = (local.y / (local.z * half_height_) + 1) * 0.5f * height_;
        return p;
    }

private:
    engine::Vec3 position_;
    engine::Quat inverse_;
    float width_, height_;
    float half_width_, half_height_;  // of the view at distance 1
};

}  // namespace game

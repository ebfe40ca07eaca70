/*
 * Finds the scene's main camera and maps world points to screen pixels. Both world_to_screen
 * overloads end in a temporary ScreenProjection, so one formula serves single points and batches.
 */
#include "game/combat/camera_view.h"

#include <cmath>

#include "engine/api.h"

namespace game {

// The last answer is kept while it still qualifies: a scan of the scene per call would cost more
// than the markers it is asked for.
engine::Camera* main_camera() {
    // Kept per thread and re-checked on each call, so a camera that was disabled, deactivated or
    // retagged is dropped and the scan below picks again.
    thread_local engine::Ref<engine::Camera> last;
    if (engine::Camera* cam = last.get())
        if (cam->enabled() && cam->game_object().active_in_hierarchy() && cam->game_object().tag == "MainCamera")
            return cam;
    for (engine::GameObject* go : engine::find_objects_with_tag("MainCamera"))
        for (auto* cam : go->get_components<engine::Camera>())
            if (cam->enabled()) {
                last = cam;
                return cam;
            }
    last = nullptr;
    return nullptr;
}

float orthographic_size(const engine::Camera& camera) { return camera.orthographic_size; }

ScreenPoint world_to_screen(const engine::Camera& camera, engine::Vec3 world) {
    return world_to_screen(camera, camera.transform().world_pose(), world);
}

ScreenPoint world_to_screen(const engine::Camera& camera, const engine::Transform::Pose& view, engine::Vec3 world) {
    return ScreenProjection(camera, view)(world);
}

ScreenProjection::ScreenProjection(const engine::Camera& camera, const engine::Transform::Pose& view)
    : position_(view.position),
      inverse_(view.rotation.inverse()),
      width_(static_cast<float>(engine::gui::screen_width())),
      height_(static_cast<float>(engine::gui::screen_height())),
      half_height_(std::tan(camera.field_of_view * 0.5f * engine::kDeg2Rad)) {
    // Set here because half_width_ is declared before half_height_, so an initialiser would read
    // half_height_ too early. A 60 degree view at 1920x1080 gives 0.577 high and 1.026 wide.
    half_width_ = half_height_ * width_ / height_;
}

}  // namespace game

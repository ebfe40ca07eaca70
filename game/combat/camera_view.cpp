#include "game/combat/camera_view.h"

#include <cmath>

#include "engine/core/engine.h"

namespace game {

// The last answer is kept while it still qualifies: a scan of the scene per call would cost more
// than the markers it is asked for.
engine::Camera* main_camera() {
    static engine::Ref<engine::Camera> last;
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
    engine::Vec3 local = view.rotation.inverse() * (world - view.position);
    const float w = static_cast<float>(engine::gui::screen_width());
    const float h = static_cast<float>(engine::gui::screen_height());
    const float half_height = std::tan(camera.field_of_view * 0.5f * engine::kDeg2Rad);
    const float half_width = half_height * w / h;
    ScreenPoint p;
    p.depth = local.z;
    if (std::fabs(local.z) < 1e-6f) return p;
    p.x = (local.x / (local.z * half_width) + 1) * 0.5f * w;
    p.y = (local.y / (local.z * half_height) + 1) * 0.5f * h;
    return p;
}

}  // namespace game

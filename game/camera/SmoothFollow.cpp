/*
 * Eases heading and height from the camera's own current pose toward the target, then sets the
 * position and turns the camera. No smoothing state is kept besides the transform, so anything
 * else that moves the camera changes where the next easing starts. After CameraSwitch, heading and
 * height glide to the new target while the horizontal position jumps with it.
 */
#include "game/camera/SmoothFollow.h"

namespace game {

using engine::Quat;
using engine::Vec3;

void SmoothFollow::late_update() {
    engine::Transform* t = target.get();
    if (!t) return;
    engine::Transform& self = transform();
    const float dt = engine::time::delta();
    const Vec3 target_pos = t->position();

    float heading = engine::lerp_angle(self.euler_angles().y, t->euler_angles().y + X, rotationDamping * dt);
    // Damping times dt is the share of the gap closed this frame: 2 * 0.02 closes 4 percent of it.
    float y = engine::lerp(self.position().y, target_pos.y + height, heightDamping * dt);

    Vec3 pos = target_pos - (Quat::euler(0, heading, 0) * Vec3::forward()) * distance;
    pos.y = y;
    self.set_position(pos);
    // Must follow set_position, because the direction is taken from the camera's new place.
    self.look_at(target_pos);
}

void SmoothFollow::CameraSwitch(engine::Ref<engine::Transform> setcam, float setdistance, float setheight) {
    target = setcam;
    distance = setdistance;
    height = setheight;
}

void SmoothFollow::player_cams() { CameraSwitch(playercam, 9, 3); }
void SmoothFollow::player_cams1() { CameraSwitch(playercam1, 9, 3); }
void SmoothFollow::Truck_Cam_rotation() { CameraSwitch(truck_camrotation, 13, 3); }

RS_REFLECT(SmoothFollow) {
    r.field("target", &SmoothFollow::target);
    r.field("distance", &SmoothFollow::distance);
    r.field("height", &SmoothFollow::height);
    r.field("heightDamping", &SmoothFollow::heightDamping);
    r.field("rotationDamping", &SmoothFollow::rotationDamping);
    r.field("X", &SmoothFollow::X);
    r.field("playercam", &SmoothFollow::playercam);
    r.field("playercam1", &SmoothFollow::playercam1);
    r.field("truck_camrotation", &SmoothFollow::truck_camrotation);
    r.op("CameraSwitch", &SmoothFollow::CameraSwitch);
    r.op("player_cams", &SmoothFollow::player_cams);
    r.op("player_cams1", &SmoothFollow::player_cams1);
    r.op("Truck_Cam_rotation", &SmoothFollow::Truck_Cam_rotation);
}

}  // namespace game

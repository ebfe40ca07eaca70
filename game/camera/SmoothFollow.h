// The follow camera of the gameplay scenes, on the main camera. After each frame's updates it
// stands `distance` straight behind its target along a smoothed heading, at a smoothed height, and
// looks at the target.
#pragma once

#include "engine/api.h"

namespace game {

class SmoothFollow : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;  // empty: the camera stays where it is
    float distance = 10;                    // horizontal, behind the target
    float height = 5;                       // above the target
    float heightDamping = 2;                // per second
    float rotationDamping = 3;              // per second
    float X = 0;                            // degrees added to the target's heading
    engine::Ref<engine::Transform> playercam;
    engine::Ref<engine::Transform> playercam1;
    engine::Ref<engine::Transform> truck_camrotation;

    void late_update() override;

    void CameraSwitch(engine::Ref<engine::Transform> setcam, float setdistance, float setheight);
    void player_cams();
    void player_cams1();
    void Truck_Cam_rotation();
};

}  // namespace game

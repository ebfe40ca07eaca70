// Flies a missile: forward at Speed x step length with random jitter each physics step, turning
// toward its Target, seeking one by itself after DurationLock frames, and bursting (its Damage's
// Active) half a second before it is destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "game/combat/WeaponBase.h"

namespace game {

class MoverMissile : public WeaponBase {
public:
    float Damping = 3;  // turn rate toward the target
    float Speed = 80;   // multiplied by the step length: velocity is Speed x 0.02 per step
    float SpeedMax = 80;
    float SpeedMult = 1;  // growth of Speed per second
    engine::Vec3 Noise{20, 20, 20};  // velocity jitter per physics step, per axis
    float TargetLockDirection = 0.5f;  // minimum cosine to a target
    int32_t DistanceLock = 70;  // seek range
    int32_t DurationLock = 40;  // frames of flight before seeking starts
    bool Seeker = false;
    float LifeTime = 5;  // seconds
    bool locked = false;
    int32_t timetorock = 0;  // frames counted toward DurationLock
    float timeCount = 0;  // game time of the start

    void start() override;
    void fixed_update() override;
    void update() override;

private:
    void seek();

    std::vector<engine::GameObject*> tagged_;  // scratch of seek, kept for its capacity
};

}  // namespace game

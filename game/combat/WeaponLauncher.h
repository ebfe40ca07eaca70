// Turns "shoot" into projectiles: fire interval, ammunition with automatic reload, muzzle points
// used in turn, muzzle flash, spread, shells, gun sounds, barrel spin, and target seeking with
// lock-on markers drawn in the immediate-mode pass. Every muzzle flash and every projectile is
// reported to the player controller, which refreshes the hit counter 6 s later.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/media.h"
#include "engine/ui/ui.h"
#include "game/combat/WeaponBase.h"

namespace game {

class WeaponLauncher : public WeaponBase {
public:
    std::vector<engine::Ref<engine::Transform>> MissileOuter;  // muzzle points; empty: own transform
    engine::Ref<engine::GameObject> Missile;  // projectile template
    float FireRate = 0.1f;  // consecutive shots are more than 2 x FireRate apart (see Shoot)
    float Spread = 1;       // each deviation component is drawn from -Spread..Spread, then / 100
    float ForceShoot = 8000;
    int32_t NumBullet = 1;  // projectiles per shot
    int32_t Ammo = 10;
    int32_t AmmoMax = 10;
    bool InfinityAmmo = false;
    float ReloadTime = 1;  // seconds of game time
    bool ShowHUD = true;
    std::shared_ptr<engine::Texture> TargetLockOnTexture;
    std::shared_ptr<engine::Texture> TargetLockedTexture;
    float DistanceLock = 200;  // world units
    float TimeToLock = 2;      // seconds after the last unlock before anything can be locked
    float AimDirection = 0.8f;  // minimum cosine to the launcher's forward axis
    bool Seeker = false;
    engine::Ref<engine::GameObject> Shell;  // template
    float ShellLifeTime = 4;
    std::vector<engine::Ref<engine::Transform>> ShellOuter;  // indexed like MissileOuter
    int32_t ShellOutForce = 300;
    engine::Ref<engine::GameObject> Muzzle;  // flash template
    float MuzzleLifeTime = 2;
    std::vector<std::shared_ptr<engine::AudioClip>> SoundGun;  // one at random per shot
    std::shared_ptr<engine::AudioClip> SoundReloading;
    std::shared_ptr<engine::AudioClip> SoundReloaded;

    // Working values.
    float timetolockcount = 0;  // game time of the last unlock
    float nextFireTime = 0;
    engine::Ref<engine::GameObject> target;  // the locked target
    engine::Vec3 torqueTemp;  // current spin of TorqueObject, degrees per second
    float reloadTimeTemp = 0;  // game time the running reload started
    engine::Ref<engine::AudioSource> audio;
    bool Reloading = false;
    float ReloadingProcess = 0;  // share of the reload still to go, 1 down to 0
    int32_t currentOuter = 0;  // index of the next muzzle point

    void start() override;
    void update() override;
    void on_gui() override;

    void Shoot();
    void Unlock();

private:
    void seek();
    void keep_or_lose_lock();
    void reload();
    // The launcher's position and forward axis, and the camera's view, each worked out once a pass.
    struct Sight {
        engine::Vec3 position, forward;
    };
    struct MarkerView;
    Sight sight() const;
    // `at` is the object's position.
    void draw_marker(const MarkerView& view, const engine::GameObject& object, engine::Vec3 at, bool locked,
                     const Sight& from) const;
    // Cosine to the forward axis and distance of an object, from the launcher.
    struct Aim {
        float cosine, distance;
    };
    Aim aim_at(const engine::GameObject& object, const Sight& from) const;

    // The objects of the target tags and how each stands from the launcher, shared by the update
    // and the markers pass of a frame.
    engine::TagSightQuery tagged_;
    mutable std::string marker_text_;  // the locked marker's label, rebuilt in place each pass
    engine::TagSightQuery::Sight query_sight(const Sight& from) const;
};

}  // namespace game

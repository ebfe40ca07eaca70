/*
 * Shoot, called from outside, spends ammunition and spawns projectiles, while update slows the
 * barrel, seeks a target, tests the lock and drives the reload. They meet in the shared
 * ammunition, lock and timers: Shoot hands the lock found by update to the projectiles, and when
 * update finds the ammunition used up it drops the lock and starts the reload. on_gui reads the
 * same lock and tag query to draw the markers. Times are game time, stored as floats but compared
 * in double.
 */
#include "game/combat/WeaponLauncher.h"

#include <algorithm>
#include <cmath>

#include "engine/api.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/combat/DamageBase.h"
#include "game/combat/camera_view.h"
#include "game/combat/controls.h"
#include "game/combat/game_time.h"
#include "game/player/RoboTransformControler.h"

namespace game {

namespace {
// Starting value of the search for the nearest target in seek, far above the default DistanceLock
// of 200, so the first qualifying object replaces it.
constexpr float kNoneNearer = 2147483648.f;

template <class T>
const T& pick(const std::vector<T>& items) {
    return items.at(engine::random::range(0, static_cast<int32_t>(items.size())));
}
}  // namespace

// What every marker of one pass shares: the camera's pose, its forward axis, its projection and
// the screen height.
struct WeaponLauncher::MarkerView {
    explicit MarkerView(const engine::Camera& camera)
        : pose(camera.transform().world_pose()),
          forward(pose.rotation * engine::Vec3::forward()),
          project(camera, pose),
          screen_h(static_cast<float>(engine::gui::screen_height())) {}
    // pose has to stay ahead of forward and project: members are initialised in the order of
    // declaration, and both are built from it.
    engine::Transform::Pose pose;
    engine::Vec3 forward;
    ScreenProjection project;
    float screen_h;
};

void WeaponLauncher::start() {
    if (!Owner) Owner = &transform().root().game_object();
    // If neither the field nor the object supplies a source, one is added, so the gun and reload
    // sounds have something to play on.
    if (!audio) {
        audio = get_component<engine::AudioSource>();
        if (!audio) audio = game_object().add_component<engine::AudioSource>();
    }
}

// The order matters: a target picked by seek is tested by keep_or_lose_lock in the same frame, and
// reload comes last because it drops the lock when the ammunition is out.
void WeaponLauncher::update() {
    const float dt = engine::time::delta();
    if (TorqueObject) {
        TorqueObject->transform().rotate(torqueTemp * dt);
        // Each frame takes off the share dt of the remaining spin: at 60 frames per second, 360
        // degrees per second falls to about 354 in one frame.
        torqueTemp = engine::lerp(torqueTemp, engine::Vec3::zero(), dt);
    }
    if (Seeker) seek();
    keep_or_lose_lock();
    reload();
}

// Markers are drawn only with ShowHUD and a camera; without them the pass has nothing to do.
void WeaponLauncher::on_gui() {
    if (!Seeker || !ShowHUD) return;
    const engine::Camera* camera = main_camera();
    if (!camera) return;
    const Sight from = sight();
    const MarkerView view(*camera);
    if (engine::GameObject* locked = target.get())
        draw_marker(view, *locked, locked->transform().position(), true, from);
    // The locked target is drawn a second time here, as lockable.
    tagged_.objects(TargetTag);
    tagged_.each_within(query_sight(from), DistanceLock, AimDirection,
                        [&](const engine::TagSightQuery::Entry& t) { draw_marker(view, *t.object, t.at, false, from); });
}

// Ammunition is checked before the interval, so with InfinityAmmo every shot leaves Ammo at 0 and
// the next frame starts a reload while shooting goes on.
void WeaponLauncher::Shoot() {
    if (InfinityAmmo)
        Ammo = 1;
    else if (Ammo < 1)
        return;
    // nextFireTime already holds the last shot's time plus FireRate, and FireRate is added again
    // here: with 0.1, a shot at 5.0 stores 5.1 and the next one passes only after 5.2.
    if (!past(static_cast<double>(nextFireTime) + FireRate)) return;
    // Restarts from the present time instead of advancing the old value, so a long pause does not
    // save up shots.
    nextFireTime = static_cast<float>(game_now());
    torqueTemp = TorqueSpeedAxis;
    // One round per call, whatever NumBullet is: with Ammo 10 and NumBullet 3, three projectiles
    // leave 9 rounds.
    Ammo -= 1;

    engine::Vec3 position = transform().position();
    engine::Quat rotation = transform().rotation();
    if (!MissileOuter.empty()) {
        const engine::Transform& point = *MissileOuter.at(currentOuter);
        position = point.position();
        rotation = point.rotation();
        currentOuter = currentOuter + 1 >= static_cast<int32_t>(MissileOuter.size()) ? 0 : currentOuter + 1;
    }

    if (Muzzle) {
        controls_controller().onfirewithweaponsystem();
        engine::GameObject& flash = engine::instantiate(*Muzzle, position, rotation);
        flash.transform().set_parent(&transform());
        engine::destroy(&flash, MuzzleLifeTime);
        // The point after the one just used: the index has already moved on.
        if (!MissileOuter.empty()) flash.transform().set_parent(MissileOuter.at(currentOuter).get());
    }

    for (int32_t i = 0; i < NumBullet; ++i) {
        if (!Missile) continue;
        const engine::Vec3 deviation{engine::random::range(-Spread, Spread), engine::random::range(-Spread, Spread),
                                     engine::random::range(-Spread, Spread)};
        // With Spread 1 each component moves by at most 0.01 against a forward axis of length 1,
        // which turns the shot by about one degree at most.
        const engine::Vec3 direction = transform().forward() + deviation / 100;  // not normalised
        controls_controller().onfirewithweaponsystem();
        engine::GameObject& shot = engine::instantiate(*Missile, position, rotation);
        // The damage component and the mover are looked up separately, as a template may lack
        // either. The mover also gets the current lock, which may be null.
        if (auto* damage = shot.get_component<DamageBase>()) damage->Owner = Owner;
        if (auto* mover = shot.get_component<WeaponBase>()) {
            mover->Owner = Owner;
            mover->Target = target;
        }
        // Replaces the muzzle point's rotation given at the spawn: the projectile faces the spread
        // direction, which comes from the launcher's own forward axis.
        shot.transform().set_rotation(engine::Quat::look_rotation(direction));
        if (RigidbodyProjectile)
            if (auto* body = shot.get_component<engine::Rigidbody>()) {
                // The shooter's velocity is copied before the force is added, so the shot keeps
                // the motion of a moving shooter and gains its launch speed on top.
                if (Owner)
                    if (auto* owner_body = Owner->get_component<engine::Rigidbody>())
                        body->set_velocity(owner_body->velocity());
                body->add_force(direction * ForceShoot);
            }
    }

    if (Shell) {
        // ShellOuter is read with the muzzle index, so unless it is empty it needs an entry for
        // each muzzle point; at() throws for a missing one.
        const engine::Transform& outer = ShellOuter.empty() ? transform() : *ShellOuter.at(currentOuter);
        engine::GameObject& shell = engine::instantiate(*Shell, outer.position(), engine::random::rotation());
        engine::destroy(&shell, ShellLifeTime);
        if (auto* body = shell.get_component<engine::Rigidbody>())
            body->add_force(outer.forward() * static_cast<float>(ShellOutForce));
    }

    if (!SoundGun.empty() && audio) audio->play_one_shot(pick(SoundGun));
    nextFireTime += FireRate;
}

// Also restarts the lock delay: after an unlock at 10 with TimeToLock 2, seek can lock again only
// once the time has passed 12.
void WeaponLauncher::Unlock() {
    timetolockcount = static_cast<float>(game_now());
    target = nullptr;
}

WeaponLauncher::Sight WeaponLauncher::sight() const {
    const engine::Transform::Pose self = transform().world_pose();
    return {self.position, self.rotation * engine::Vec3::forward()};
}

WeaponLauncher::Aim WeaponLauncher::aim_at(const engine::GameObject& object, const Sight& from) const {
    const engine::Vec3 to = object.transform().position() - from.position;
    return {engine::dot(to.normalized(), from.forward), to.magnitude()};
}

engine::TagSightQuery::Sight WeaponLauncher::query_sight(const Sight& from) const {
    return {from.position, from.forward, transform().changed_at()};
}

// The nearest qualifying object, once TimeToLock has passed since the last unlock. The tag search
// runs while the wait lasts too: the markers pass reuses its list.
void WeaponLauncher::seek() {
    tagged_.objects(TargetTag);
    if (!past(static_cast<double>(timetolockcount) + TimeToLock)) return;
    float nearest = kNoneNearer;
    tagged_.each_within(query_sight(sight()), DistanceLock, AimDirection, [&](const engine::TagSightQuery::Entry& t) {
        // Strictly nearer wins, so of two objects at the same distance the first visited stays. A
        // search that finds nothing leaves the old target in place; dropping it is left to
        // keep_or_lose_lock.
        if (t.distance < nearest) {
            target = t.object;
            nearest = t.distance;
        }
    });
}

void WeaponLauncher::keep_or_lose_lock() {
    engine::GameObject* locked = target.get();
    // Without a target this must return and not call Unlock, which would restart the lock delay
    // every frame and keep seek from ever locking.
    if (!locked) return;
    const Aim a = aim_at(*locked, sight());
    // The default AimDirection of 0.8 keeps targets within about 37 degrees of the forward axis.
    // The negated comparison also drops the lock when the cosine is exactly at the limit or not a
    // number.
    if (a.distance > DistanceLock || !(a.cosine > AimDirection)) Unlock();
}

// Works across frames: the one that finds no ammunition starts the reload and returns, and later
// ones update the remaining share until ReloadTime has passed.
void WeaponLauncher::reload() {
    if (!Reloading) {
        if (Ammo > 0) return;
        // The lock delay therefore runs from the start of the reload: with ReloadTime 1 and
        // TimeToLock 2, locking resumes about a second after the ammunition is back.
        Unlock();
        Reloading = true;
        reloadTimeTemp = static_cast<float>(game_now());
        if (SoundReloading && audio) audio->play_one_shot(SoundReloading);
        return;
    }
    // With ReloadTime 4 and a start at 10, time 11 gives (4 + 10 - 11) / 4 = 0.75.
    ReloadingProcess = static_cast<float>((ReloadTime + static_cast<double>(reloadTimeTemp) - game_now()) / ReloadTime);
    if (reached(static_cast<double>(reloadTimeTemp) + ReloadTime)) {
        Reloading = false;
        if (SoundReloaded && audio) audio->play_one_shot(SoundReloaded);
        Ammo = AmmoMax;
    }
}

void WeaponLauncher::draw_marker(const MarkerView& view, const engine::GameObject& object, engine::Vec3 at,
                                 bool locked, const Sight& from) const {
    const engine::Vec3 from_camera = (at - view.pose.position).normalized();
    // A cosine of 0.5 is 60 degrees: objects further off the camera's axis, including those behind
    // it, get no marker.
    if (engine::dot(from_camera, view.forward) <= 0.5f) return;
    const ScreenPoint p = view.project(at);
    const float screen_h = view.screen_h;
    if (const auto& texture = locked ? TargetLockedTexture : TargetLockOnTexture) {
        const int half_w = texture->width / 2, half_h = texture->height / 2;
        // The projected y is flipped for drawing: on a screen 1080 high, p.y 1000 becomes 80 from
        // the top. Taking off half the texture's size centres it on that point.
        engine::gui::draw_texture({p.x - static_cast<float>(half_w), screen_h - p.y - static_cast<float>(half_h),
                                   static_cast<float>(texture->width), static_cast<float>(texture->height)},
                                  texture);
    }
    if (locked) {
        // Measured from the launcher, not the camera, and rounded down for the label, so 57.8 is
        // shown as 57.
        const float distance = engine::distance(at, from.position);
        marker_text_.assign(object.name);
        marker_text_ += ' ';
        engine::append_text(marker_text_, std::floor(distance));
        marker_text_ += "m.";
        engine::gui::label({p.x + 40, screen_h - p.y, 200, 30}, marker_text_);
    }
}

RS_REFLECT(WeaponLauncher) {
    r.base<WeaponBase>();
    r.field("MissileOuter", &WeaponLauncher::MissileOuter);
    r.field("Missile", &WeaponLauncher::Missile);
    r.field("FireRate", &WeaponLauncher::FireRate);
    r.field("Spread", &WeaponLauncher::Spread);
    r.field("ForceShoot", &WeaponLauncher::ForceShoot);
    r.field("NumBullet", &WeaponLauncher::NumBullet);
    r.field("Ammo", &WeaponLauncher::Ammo);
    r.field("AmmoMax", &WeaponLauncher::AmmoMax);
    r.field("InfinityAmmo", &WeaponLauncher::InfinityAmmo);
    r.field("ReloadTime", &WeaponLauncher::ReloadTime);
    r.field("ShowHUD", &WeaponLauncher::ShowHUD);
    r.field("TargetLockOnTexture", &WeaponLauncher::TargetLockOnTexture);
    r.field("TargetLockedTexture", &WeaponLauncher::TargetLockedTexture);
    r.field("DistanceLock", &WeaponLauncher::DistanceLock);
    r.field("TimeToLock", &WeaponLauncher::TimeToLock);
    r.field("AimDirection", &WeaponLauncher::AimDirection);
    r.field("Seeker", &WeaponLauncher::Seeker);
    r.field("Shell", &WeaponLauncher::Shell);
    r.field("ShellLifeTime", &WeaponLauncher::ShellLifeTime);
    r.field("ShellOuter", &WeaponLauncher::ShellOuter);
    r.field("ShellOutForce", &WeaponLauncher::ShellOutForce);
    r.field("Muzzle", &WeaponLauncher::Muzzle);
    r.field("MuzzleLifeTime", &WeaponLauncher::MuzzleLifeTime);
    r.field("SoundGun", &WeaponLauncher::SoundGun);
    r.field("SoundReloading", &WeaponLauncher::SoundReloading);
    r.field("SoundReloaded", &WeaponLauncher::SoundReloaded);
    r.field("timetolockcount", &WeaponLauncher::timetolockcount);
    r.field("nextFireTime", &WeaponLauncher::nextFireTime);
    r.field("target", &WeaponLauncher::target);
    r.field("torqueTemp", &WeaponLauncher::torqueTemp);
    r.field("reloadTimeTemp", &WeaponLauncher::reloadTimeTemp);
    r.field("audio", &WeaponLauncher::audio);
    r.field("Reloading", &WeaponLauncher::Reloading);
    r.field("ReloadingProcess", &WeaponLauncher::ReloadingProcess);
    r.field("currentOuter", &WeaponLauncher::currentOuter);
    r.op("Shoot", &WeaponLauncher::Shoot);
    r.op("Unlock", &WeaponLauncher::Unlock);
}

}  // namespace game

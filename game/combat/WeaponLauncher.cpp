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
constexpr float kNoneNearer = 2147483648.f;
constexpr size_t kLookAhead = 8;  // entries of last frame's list looked at for each object found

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
    engine::Transform::Pose pose;
    engine::Vec3 forward;
    ScreenProjection project;
    float screen_h;
};

void WeaponLauncher::start() {
    if (!Owner) Owner = &transform().root().game_object();
    if (!audio) {
        audio = get_component<engine::AudioSource>();
        if (!audio) audio = game_object().add_component<engine::AudioSource>();
    }
}

void WeaponLauncher::update() {
    const float dt = engine::time::delta();
    if (TorqueObject) {
        TorqueObject->transform().rotate(torqueTemp * dt);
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
    const uint64_t launcher_at = transform().changed_at();
    for (Tagged& t : tagged_this_frame())
        if (aim(t, from, launcher_at).lockable) draw_marker(view, *t.object, t.at, false, from);
}

// Ammunition is checked before the interval, so with InfinityAmmo every shot leaves Ammo at 0 and
// the next frame starts a reload while shooting goes on.
void WeaponLauncher::Shoot() {
    if (InfinityAmmo)
        Ammo = 1;
    else if (Ammo < 1)
        return;
    if (!past(static_cast<double>(nextFireTime) + FireRate)) return;
    nextFireTime = static_cast<float>(game_now());
    torqueTemp = TorqueSpeedAxis;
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
        const engine::Vec3 direction = transform().forward() + deviation / 100;  // not normalised
        controls_controller().onfirewithweaponsystem();
        engine::GameObject& shot = engine::instantiate(*Missile, position, rotation);
        if (auto* damage = shot.get_component<DamageBase>()) damage->Owner = Owner;
        if (auto* mover = shot.get_component<WeaponBase>()) {
            mover->Owner = Owner;
            mover->Target = target;
        }
        shot.transform().set_rotation(engine::Quat::look_rotation(direction));
        if (RigidbodyProjectile)
            if (auto* body = shot.get_component<engine::Rigidbody>()) {
                if (Owner)
                    if (auto* owner_body = Owner->get_component<engine::Rigidbody>())
                        body->set_velocity(owner_body->velocity());
                body->add_force(direction * ForceShoot);
            }
    }

    if (Shell) {
        const engine::Transform& outer = ShellOuter.empty() ? transform() : *ShellOuter.at(currentOuter);
        engine::GameObject& shell = engine::instantiate(*Shell, outer.position(), engine::random::rotation());
        engine::destroy(&shell, ShellLifeTime);
        if (auto* body = shell.get_component<engine::Rigidbody>())
            body->add_force(outer.forward() * static_cast<float>(ShellOutForce));
    }

    if (!SoundGun.empty() && audio) audio->play_one_shot(pick(SoundGun));
    nextFireTime += FireRate;
}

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

// With aim_at's sums, so that a kept answer and a new one agree to the bit; the cosine is worked
// out only within range.
const WeaponLauncher::Tagged& WeaponLauncher::aim(Tagged& t, const Sight& from, uint64_t launcher_at) const {
    if (t.aimed && t.object->transform().changed_at() <= t.aimed_at && launcher_at <= t.aimed_at &&
        t.range == DistanceLock && t.cone == AimDirection)
        return t;
    t.at = t.object->transform().position();
    const engine::Vec3 to = t.at - from.position;
    t.distance = to.magnitude();
    t.lockable = t.distance < DistanceLock && engine::dot(to.normalized(), from.forward) >= AimDirection;
    t.aimed = true;
    t.aimed_at = engine::Transform::changes();
    t.range = DistanceLock;
    t.cone = AimDirection;
    return t;
}

// The objects of every tag of TargetTag, in order. The scene is searched once a frame; the markers
// pass of the same frame reuses that list, leaving out what was switched off or retagged since.
// An object found again keeps its aim; it is looked for a few places on from where the last one
// found was, as the scene order seldom changes.
std::vector<WeaponLauncher::Tagged>& WeaponLauncher::tagged_this_frame() {
    const uint64_t frame = engine::time::frame_count();
    if (frame != tagged_frame_ || tagged_.empty()) {
        found_.clear();
        for (const std::string& tag : TargetTag) engine::find_objects_with_tag(tag, found_);
        previous_.swap(tagged_);
        tagged_.clear();
        size_t next = 0;
        for (engine::GameObject* object : found_) {
            const engine::ObjectId id = object->id();
            const size_t end = std::min(previous_.size(), next + kLookAhead);
            size_t i = next;
            while (i < end && previous_[i].ref.id() != id) ++i;
            if (i < end) {
                tagged_.push_back(previous_[i]);
                tagged_.back().object = object;
                next = i + 1;
            } else {
                Tagged& t = tagged_.emplace_back();
                t.object = object;
                t.ref = object;
            }
        }
        tagged_frame_ = frame;
        return tagged_;
    }
    size_t kept = 0;
    for (Tagged& t : tagged_) {
        engine::GameObject* object = t.ref.get();
        if (!object || !object->active_in_hierarchy()) continue;
        if (std::find(TargetTag.begin(), TargetTag.end(), object->tag) == TargetTag.end()) continue;
        // A copy onto itself would read back the stores just made (a store-forwarding stall).
        if (&tagged_[kept] != &t) tagged_[kept] = t;
        ++kept;
    }
    tagged_.resize(kept);
    return tagged_;
}

// The nearest qualifying object, once TimeToLock has passed since the last unlock. The tag search
// runs while the wait lasts too: the markers pass reuses its list.
void WeaponLauncher::seek() {
    std::vector<Tagged>& tagged = tagged_this_frame();
    if (!past(static_cast<double>(timetolockcount) + TimeToLock)) return;
    float nearest = kNoneNearer;
    const Sight from = sight();
    const uint64_t launcher_at = transform().changed_at();
    for (Tagged& t : tagged) {
        const Tagged& a = aim(t, from, launcher_at);
        if (a.lockable && a.distance < nearest) {
            target = t.object;
            nearest = a.distance;
        }
    }
}

void WeaponLauncher::keep_or_lose_lock() {
    engine::GameObject* locked = target.get();
    if (!locked) return;
    const Aim a = aim_at(*locked, sight());
    if (a.distance > DistanceLock || !(a.cosine > AimDirection)) Unlock();
}

void WeaponLauncher::reload() {
    if (!Reloading) {
        if (Ammo > 0) return;
        Unlock();
        Reloading = true;
        reloadTimeTemp = static_cast<float>(game_now());
        if (SoundReloading && audio) audio->play_one_shot(SoundReloading);
        return;
    }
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
    if (engine::dot(from_camera, view.forward) <= 0.5f) return;
    const ScreenPoint p = view.project(at);
    const float screen_h = view.screen_h;
    if (const auto& texture = locked ? TargetLockedTexture : TargetLockOnTexture) {
        const int half_w = texture->width / 2, half_h = texture->height / 2;
        engine::gui::draw_texture({p.x - static_cast<float>(half_w), screen_h - p.y - static_cast<float>(half_h),
                                   static_cast<float>(texture->width), static_cast<float>(texture->height)},
                                  texture);
    }
    if (locked) {
        const float distance = engine::distance(at, from.position);
        engine::gui::label({p.x + 40, screen_h - p.y, 200, 30},
                           object.name + " " + engine::to_text(std::floor(distance)) + "m.");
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

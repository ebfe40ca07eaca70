// The weapon selector and the weapon launcher, in the arena: switching, continuous fire, the fire
// interval, ammunition and reload, muzzle points, reports to the controller, locking and markers.
#include <ostream>
#include <set>

#include "engine/physics/physics.h"
#include "fixture.h"
#include "game/combat/Damage.h"
#include "game/combat/MoverBullet.h"
#include "game/combat/WeaponController.h"
#include "game/combat/WeaponLauncher.h"
#include "game/player/RoboTransformControler.h"

namespace combattest {
namespace {

using game::WeaponController;
using game::WeaponLauncher;

class Weapons : public Arena {
protected:
    WeaponController& selector() { return comp<WeaponController>("controls"); }
    WeaponLauncher& gun(int i) { return comp<WeaponLauncher>("Guns/G" + std::to_string(i)); }
    // Copies of "Shot" made so far (copies also go away after their lifetime).
    size_t shots() {
        // Counts the journal's spawn entries from the very start, so the number only grows and a
        // copy that has gone away cannot hide a new one.
        size_t n = 0;
        for (auto& j : engine::journal().since(0)) n += j.kind == engine::JournalKind::Spawn && j.text == "Shot";
        return n;
    }
    std::vector<bool> models() {
        std::vector<bool> out;
        for (int i = 0; i < 6; ++i) out.push_back(obj("Player/robo/Models/M" + std::to_string(i)).active_self());
        return out;
    }
    std::string picture() { return comp<engine::Image>("HUD/btn_Weapon").sprite->name; }
    void hold_fire() {
        auto& button = comp<engine::PointerTrigger>("HUD/btn_Fire");
        // The press is queued so that it arrives as input inside the next frame. The button is
        // captured by reference and must still exist then.
        e.queue_input([&button] { button.press(); });
    }
    void release_fire() {
        auto& button = comp<engine::PointerTrigger>("HUD/btn_Fire");
        e.queue_input([&button] { button.release(); });
    }
    // Game times at which a shot left, over `frames` frames of holding fire.
    std::vector<double> shot_times(int n) {
        std::vector<double> times;
        size_t before = shots();
        for (int i = 0; i < n; ++i) {
            frames(1);
            if (shots() != before) times.push_back(now());
            before = shots();
        }
        return times;
    }
};

struct SwitchCase {
    const char* why;
    const char* form;
    int32_t from;
    int32_t to;
    // Entry i is the expected active state of the robot's model Mi.
    std::vector<bool> models_after;
    friend std::ostream& operator<<(std::ostream& os, const SwitchCase& c) { return os << c.why; }
};

class Switching : public Weapons, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switching, NextWeaponPictureAndRobotModels) {
    const SwitchCase& c = GetParam();
    // The form in current_obj decides whether the robot's models follow the weapon.
    comp<game::RoboTransformControler>("controls").current_obj = &obj(std::string("Player/") + c.form);
    selector().CurrentWeapon = c.from;
    selector().changeweaponsystem();
    EXPECT_EQ(selector().CurrentWeapon, c.to) << c.why;
    EXPECT_EQ(picture(), "Icon" + std::to_string(c.to)) << c.why;
    EXPECT_EQ(models(), c.models_after) << c.why;
}

// There are six weapons, so 5 is followed by 0. M0 is the model shown at the start, which is why
// the car rows expect it still on and the others off, whatever weapon was chosen.
INSTANTIATE_TEST_SUITE_P(
    Table, Switching,
    ::testing::Values(
        SwitchCase{"the robot shows the new weapon only", "robo", 2, 3, {false, false, false, true, false, false}},
        SwitchCase{"after the sixth comes the first", "robo", 5, 0, {true, false, false, false, false, false}},
        SwitchCase{"other forms leave the robot's models alone", "car", 0, 1, {true, false, false, false, false, false}},
        SwitchCase{"and wrap the same way", "car", 5, 0, {true, false, false, false, false, false}}));

TEST_F(Weapons, HoldingFirePlacesTheWeaponAtTheNozzleAndShootsUntilReleasedFromTheNextFrame) {
    // Turned by 90 degrees, the robot faces +x, so the nozzle in front of it lies at x 1 and z 0.
    // A weapon that ignored the robot's rotation would fail both the position and the angle check.
    obj("Player/robo").transform().set_euler_angles({0, 90, 0});
    EXPECT_FALSE(selector().checkfire);
    mark();
    hold_fire();
    frames(1);
    EXPECT_TRUE(selector().checkfire);
    EXPECT_EQ(count(engine::JournalKind::Log, "playerroboG0"), 1u);
    const engine::Transform& g0 = obj("Guns/G0").transform();
    EXPECT_NEAR(g0.position().x, 1, 1e-4);
    EXPECT_NEAR(g0.position().y, 1, 1e-4);
    EXPECT_NEAR(g0.position().z, 0, 1e-4);
    EXPECT_NEAR(g0.euler_angles().y, 90, 1e-3);
    frames(2);
    // The line is logged once for each frame of firing: one from the first frame and two more
    // here.
    EXPECT_EQ(count(engine::JournalKind::Log, "playerroboG0"), 3u);
    release_fire();
    frames(1);
    EXPECT_FALSE(selector().checkfire);
    frames(3);
    EXPECT_EQ(count(engine::JournalKind::Log, "playerroboG0"), 3u) << "no fire in the release's frame or after";
}

// The frames are 1/60 s long, so 0.2 s is 12 frames. The gap must be greater, which makes it 13
// frames or 0.2167 s. The upper bound of 0.225 s admits that but not 14 frames, 0.2333 s.
TEST_F(Weapons, ConsecutiveShotsAreMoreThanTwiceTheFireRateApart) {
    selector().checkfire = true;
    const std::vector<double> times = shot_times(120);
    ASSERT_GE(times.size(), 4u);
    EXPECT_GT(times[0], 0.1);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 0.2 + 1e-6) << "shot " << i;
        EXPECT_LT(times[i] - times[i - 1], 0.2 + 1.5 / 60) << "the first frame past 0.2 s fires";
    }
}

TEST_F(Weapons, TheEleventhShotWaitsForTheReloadOneSecondAfterTheTenth) {
    gun(0).SoundReloading = std::make_shared<engine::AudioClip>("Reloading");
    gun(0).SoundReloaded = std::make_shared<engine::AudioClip>("Reloaded");
    selector().checkfire = true;
    mark();
    std::vector<double> times;
    // Frames are run one at a time so that the loop stops in the very frame of the tenth shot. The
    // time limit ends the test if shots stop coming.
    while (times.size() < 10) {
        for (double t : shot_times(1)) times.push_back(t);
        ASSERT_LT(now(), 10);
    }
    EXPECT_EQ(gun(0).Ammo, 0);
    EXPECT_TRUE(gun(0).Reloading);
    EXPECT_EQ(count(engine::JournalKind::Sound, "Reloading"), 1u);
    const double tenth = times.back();
    // 59 of the 60 frames of the reload have passed, so ReloadingProcess, the part still to go,
    // reads 1/60.
    EXPECT_TRUE(shot_times(59).empty()) << "the eleventh shot does not leave";
    EXPECT_EQ(gun(0).Ammo, 0);
    EXPECT_NEAR(gun(0).ReloadingProcess, 1.0 / 60, 1e-3);
    frames(1);
    EXPECT_NEAR(now() - tenth, 1, 1e-6);
    EXPECT_EQ(gun(0).Ammo, 10);
    EXPECT_FALSE(gun(0).Reloading);
    EXPECT_EQ(count(engine::JournalKind::Sound, "Reloaded"), 1u);
    // The interval since the tenth shot is long over, so the first full frame with ammunition
    // fires; the second is too soon for another.
    EXPECT_EQ(shot_times(2).size(), 1u) << "shooting goes on";
}

TEST_F(Weapons, InfiniteAmmunitionNeverStopsAndReloadsAfterEveryShot) {
    gun(0).InfinityAmmo = true;
    gun(0).ReloadTime = 0.1f;  // shorter than the interval between shots
    gun(0).SoundReloading = std::make_shared<engine::AudioClip>("Reloading");
    selector().checkfire = true;
    mark();
    // At 13 frames a shot, 300 frames give about 23 shots. Each reload of 0.1 s is over before the
    // next shot is due, so every shot starts one of its own and the sounds match the shots.
    const size_t n = shot_times(300).size();
    EXPECT_GE(n, 20u);
    EXPECT_EQ(count(engine::JournalKind::Sound, "Reloading"), n);
}

TEST_F(Weapons, MuzzlePointsInTurnWithTheFlashOnTheNextPoint) {
    WeaponLauncher& g = gun(1);
    g.Muzzle = &templ("Flash");
    for (int i = 0; i < 3; ++i) {
        engine::GameObject& p = spawn("P" + std::to_string(i), {static_cast<float>(i) * 10, 1, 0});
        p.transform().set_parent(&obj("Guns/G1").transform());
        g.MissileOuter.emplace_back(&p.transform());
    }
    // A launcher does not fire right after the scene starts, so the tests that call Shoot
    // themselves first let its interval pass.
    seconds(0.2);
    std::vector<float> from;
    std::vector<std::string> flash_parent;
    std::set<engine::GameObject*> seen_shots, seen_flashes;
    // Returns a copy not seen by an earlier call and remembers every copy it meets. Finding none
    // throws, which fails the test instead of following a null pointer. Comparing addresses works
    // for the shots because all four are made within one second, well inside a bullet's life of
    // three.
    auto newest = [&](const char* name, std::set<engine::GameObject*>& seen) {
        engine::GameObject* found = nullptr;
        for (engine::GameObject* go : spawned(name))
            if (seen.insert(go).second) found = go;
        if (!found) throw std::out_of_range(std::string("no new ") + name);
        return found;
    };
    for (int shot = 0; shot < 4; ++shot) {
        g.Shoot();
        from.push_back(newest("Shot", seen_shots)->transform().position().x);
        engine::GameObject* flash = newest("Flash", seen_flashes);
        flash_parent.push_back(flash->transform().parent()->game_object().name);
        EXPECT_EQ(flash->transform().position().x, from.back()) << "the flash shows where the shot left";
        // Longer than the interval of just over 0.2 s, so the next Shoot is not refused.
        seconds(0.25);
    }
    EXPECT_EQ(from, (std::vector<float>{0, 10, 20, 0}));
    // The launcher moves on to the next point between placing the shot and attaching the flash.
    // The flash is therefore a child of the following point while its position is still that of
    // the shot. Four shots over three points leave the index at 4 mod 3 = 1.
    EXPECT_EQ(flash_parent, (std::vector<std::string>{"P1", "P2", "P0", "P1"}));
    EXPECT_EQ(g.currentOuter, 1);
}

TEST_F(Weapons, FiveProjectilesAndAFlashReportSixTimes) {
    WeaponLauncher& g = gun(2);
    g.NumBullet = 5;
    g.Muzzle = &templ("Flash");
    seconds(0.2);
    mark();
    // Calls already waiting are counted first, so the checks see only what this Shoot adds: five
    // for the projectiles and one for the flash.
    const size_t pending = e.pending_delayed_calls();
    g.Shoot();
    EXPECT_EQ(spawned("Shot").size(), 5u);
    EXPECT_EQ(e.pending_delayed_calls() - pending, 6u);
    EXPECT_EQ(count(engine::JournalKind::Trigger, "fireplay"), 6u) << "the robot's fire animation, six times";
    // This stops one frame short of six seconds, when all six calls must still be waiting; the
    // next frame runs them together.
    seconds(6 - 1.0 / 60);
    EXPECT_EQ(e.pending_delayed_calls(), pending + 6);
    frames(1);
    EXPECT_EQ(e.pending_delayed_calls(), pending) << "six counter updates ran 6 s after the shot";
}

TEST_F(Weapons, EveryProjectileCarriesTheShooterAndTheLock) {
    WeaponLauncher& g = gun(3);
    engine::GameObject& shooter = spawn("Shooter");
    g.Owner = &shooter;
    // Seeker is not switched on in this test, so the lock is planted by hand.
    g.target = &obj("Cars/Car1");
    g.Missile = &templ("Missile");
    seconds(0.2);
    g.Shoot();
    engine::GameObject& m = *spawned("Missile").back();
    // The owner is needed in two places: the damage component uses it to spare the shooter, and
    // the projectile's mover has its own copy, next to the target.
    EXPECT_EQ(m.get_component<game::Damage>()->Owner.get(), &shooter);
    EXPECT_EQ(m.get_component<game::WeaponBase>()->Owner.get(), &shooter);
    EXPECT_EQ(m.get_component<game::WeaponBase>()->Target.get(), &obj("Cars/Car1"));
}

TEST_F(Weapons, SpreadTurnsEachProjectileAlongTheDeviatedDirection) {
    WeaponLauncher& g = gun(0);
    g.Spread = 50;
    seconds(0.2);
    // The numbers are hundredths: 10, -20 and 30 become 0.1, -0.2 and 0.3. Added to the launcher's
    // forward (0, 0, 1) they give (0.1, -0.2, 1.3), which is then normalized.
    engine::random::queue({10, -20, 30});  // the deviation (0.1, -0.2, 0.3)
    g.Shoot();
    const engine::Vec3 f = spawned("Shot").back()->transform().forward();
    const engine::Vec3 want = engine::Vec3{0.1f, -0.2f, 1.3f}.normalized();
    EXPECT_NEAR(f.x, want.x, 1e-4);
    EXPECT_NEAR(f.y, want.y, 1e-4);
    EXPECT_NEAR(f.z, want.z, 1e-4);
}

TEST_F(Weapons, PhysicsDrivenProjectilesGetTheOwnersVelocityAndTheLaunchForce) {
    WeaponLauncher& g = gun(0);
    engine::GameObject& shooter = spawn("Shooter", {0, 50, 0});
    auto* body = shooter.add_component<engine::Rigidbody>();
    body->set_use_gravity(false);
    body->set_velocity({3, 0, 0});
    g.Owner = &shooter;
    g.RigidbodyProjectile = true;
    g.Spread = 0;
    g.ForceShoot = 100;
    // The template is changed before the shot so that the copy's mover leaves the body to physics.
    // Otherwise it would drive the body at its own speed and hide the force.
    templ("Shot").get_component<game::MoverBullet>()->RigidbodyProjectile = true;
    seconds(0.2);
    g.Shoot();
    auto* shot = spawned("Shot").back()->get_component<engine::Rigidbody>();
    // Straight after Shoot only the owner's velocity is there, because a force shows its effect in
    // the next physics step.
    EXPECT_EQ(shot->velocity(), (engine::Vec3{3, 0, 0}));
    seconds(0.05);
    // Force mode for one step of 0.02 s on a body of 1 kg: 100 x 0.02 along +Z.
    EXPECT_NEAR(shot->velocity().x, 3, 1e-3);
    // 0.05 s holds more than one step, yet z stays at 2, so the force acts in a single step.
    EXPECT_NEAR(shot->velocity().z, 2, 1e-3);
}

TEST_F(Weapons, ShellsLeaveFromTheirPortWithARandomRotationAndGoAway) {
    WeaponLauncher& g = gun(0);
    // The shell borrows the flash template. No shell port is set, so the shell leaves from the
    // launcher's own position.
    g.Shell = &templ("Flash");
    g.ShellLifeTime = 0.5f;
    seconds(0.2);
    g.Shoot();
    ASSERT_EQ(spawned("Flash").size(), 1u);
    EXPECT_EQ(spawned("Flash")[0]->transform().position(), obj("Guns/G0").transform().position());
    seconds(0.5);
    EXPECT_TRUE(spawned("Flash").empty());
}

TEST_F(Weapons, TheBarrelSpinsAfterEachShotAndSlowsDown) {
    WeaponLauncher& g = gun(0);
    engine::GameObject& barrel = spawn("Barrel");
    g.TorqueObject = &barrel;
    g.TorqueSpeedAxis = {0, 0, 600};
    seconds(0.2);
    g.Shoot();
    frames(1);
    EXPECT_NEAR(barrel.transform().euler_angles().z, 10, 1e-2) << "600 degrees per second for one frame";
    // The speed loses 1/60 of itself each frame, from 600 to 590 after the first. After three more
    // seconds, 180 frames, about 29 is left, well below the bound of 60.
    EXPECT_NEAR(g.torqueTemp.z, 600 * (1 - 1.0f / 60), 1e-2);
    seconds(3);
    EXPECT_LT(g.torqueTemp.z, 60);
}

class Locking : public Weapons {
protected:
    // One car remains, straight ahead at the launcher's height and 150 away, so it is inside both
    // range and cone and a missing lock can only come from what the test changes.
    Locking() {
        for (const char* c : {"Cars/Car2", "Cars/Car3"}) obj(c).set_active(false);
        WeaponLauncher& g = seeker();
        g.Seeker = true;
        g.TargetTag = {"TrafficCar"};
        car().transform().set_position({0, 1, 150});
    }
    WeaponLauncher& seeker() { return gun(3); }
    engine::GameObject& car() { return obj("Cars/Car1"); }
    engine::GameObject* locked() { return seeker().target.get(); }
};

TEST_F(Locking, AtOneHundredFiftyOnlyOnceTheWaitHasPassed) {
    // The small tolerance keeps rounding in the summed frame times from adding a pass at 2 s. Up
    // to there every frame must be without a lock, and the frame after brings it.
    while (now() < 2 - 1e-6) {
        EXPECT_EQ(locked(), nullptr) << now();
        frames(1);
    }
    frames(1);
    EXPECT_EQ(locked(), &car());
    seeker().Unlock();
    EXPECT_EQ(locked(), nullptr);
    seconds(1.9);
    EXPECT_EQ(locked(), nullptr) << "every unlock restarts the wait";
    // 1.9 and 0.2 make 2.1 s since the unlock, just past the wait of 2 s.
    seconds(0.2);
    EXPECT_EQ(locked(), &car());
}

TEST_F(Locking, NeverBeyondTheLockRange) {
    car().transform().set_position({0, 1, 250});
    // Twice the wait, so the distance is what prevents the lock.
    seconds(4);
    EXPECT_EQ(locked(), nullptr);
}

// The car moves to (90, 120) in x and z, still 150 away, so only the angle changes: 120/150 = 0.8.
TEST_F(Locking, OutOfTheConeTheLockIsLostInTheSameFrame) {
    seconds(2.1);
    ASSERT_EQ(locked(), &car());
    // Cosine 0.8 exactly is not enough to keep it (it must be greater).
    car().transform().set_position({90, 1, 120});
    frames(1);
    EXPECT_EQ(locked(), nullptr);
    // Losing the target also restarts the wait, which from here counts from the current time.
    EXPECT_NEAR(seeker().timetolockcount, now(), 1e-4);
}

TEST_F(Locking, AReloadDropsTheLock) {
    seconds(2.1);
    ASSERT_EQ(locked(), &car());
    // An empty magazine starts the reload in the next frame even though no shot was fired.
    seeker().Ammo = 0;
    frames(1);
    EXPECT_EQ(locked(), nullptr);
    EXPECT_TRUE(seeker().Reloading);
}

TEST_F(Locking, MarkersForTheLockedTargetWithItsDistanceAndForEveryLockableObject) {
    engine::GameObject& cam = spawn("Main Camera", {0, 1, -10});
    cam.tag = "MainCamera";
    cam.add_component<engine::Camera>();
    auto locked_tex = std::make_shared<engine::Texture>("Locked", 64, 32);
    auto lockon_tex = std::make_shared<engine::Texture>("LockOn", 31, 31);
    seeker().TargetLockedTexture = locked_tex;
    seeker().TargetLockOnTexture = lockon_tex;
    // The fraction shows that the distance is cut off, not rounded: 150.7 becomes 150. It is
    // measured from the launcher, since the camera stands 10 further back and would give 160.
    car().transform().set_position({0, 1, 150.7f});
    seconds(2.1);
    ASSERT_EQ(locked(), &car());
    const auto& drawn = engine::gui::frame_record();
    // Three items for one car: the locked marker, its text and the lockable marker, because the
    // locked car is still lockable.
    ASSERT_EQ(drawn.size(), 3u);
    // Straight ahead of the camera: the middle of a 1280 x 720 screen.
    EXPECT_EQ(drawn[0].texture, locked_tex);
    EXPECT_NEAR(drawn[0].rect.x, 640 - 32, 1e-3);
    EXPECT_NEAR(drawn[0].rect.y, 360 - 16, 1e-3);
    EXPECT_EQ(drawn[0].rect.width, 64);
    EXPECT_EQ(drawn[0].rect.height, 32);
    EXPECT_EQ(drawn[1].text, "Car1 150m.");
    EXPECT_NEAR(drawn[1].rect.x, 680, 1e-3);
    EXPECT_NEAR(drawn[1].rect.y, 360, 1e-3);
    EXPECT_EQ(drawn[1].rect.width, 200);
    EXPECT_EQ(drawn[1].rect.height, 30);
    EXPECT_EQ(drawn[2].texture, lockon_tex);
    EXPECT_NEAR(drawn[2].rect.x, 640 - 15, 1e-3) << "integer halves of 31";

    seeker().ShowHUD = false;
    frames(1);
    EXPECT_TRUE(engine::gui::frame_record().empty());
    seeker().ShowHUD = true;
    // Only the camera turns round. The launcher still faces the car, so the markers vanish because
    // of the view and not for want of a target.
    cam.transform().set_euler_angles({0, 180, 0});
    frames(1);
    EXPECT_TRUE(engine::gui::frame_record().empty()) << "behind the camera nothing is drawn";
}

}  // namespace
}  // namespace combattest

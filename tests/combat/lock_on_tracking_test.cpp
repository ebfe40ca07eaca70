// The seeker's lock and lockable markers follow the scene from frame to frame and within a frame:
// cars and launchers that move (themselves or through a parent), range and cone that change,
// cars switched off, retagged, destroyed, made or moved in the scene order. The launcher keeps
// what it found about each car while nothing has moved; every case here would show a stale answer.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "game/combat/WeaponLauncher.h"
#include "game/combat/camera_view.h"

namespace combattest {

// Runs `act` once, in the late update: after the seek step, before the markers pass.
class BetweenPasses : public engine::Behaviour {
public:
    std::function<void()> act;
    void late_update() override {
        // On most frames nothing is planted, and calling an empty std::function would throw.
        if (!act) return;
        auto run = std::move(act);
        // A moved-from std::function is left in an unspecified state, so the null has to be set by
        // hand. Clearing it before the call also lets the action plant a follow-up for the next
        // frame without losing it.
        act = nullptr;
        run();
    }
};
RS_REFLECT(BetweenPasses) {}

namespace {

using game::WeaponLauncher;

class Tracking : public Arena {
protected:
    // The launcher is configured before the first frame runs, so the 2.1 s outlast the wait before
    // a lock and each test body starts with Car1 locked. The camera object also carries the hook
    // that changes the scene between the two passes.
    Tracking() {
        camera_ = &spawn("Main Camera", {0, 1, -10});
        camera_->tag = "MainCamera";
        camera_->add_component<engine::Camera>();
        hook_ = camera_->add_component<BetweenPasses>();
        WeaponLauncher& g = seeker();
        g.Seeker = true;
        g.TargetTag = {"TrafficCar"};
        g.TargetLockOnTexture = lockon_;
        g.TargetLockedTexture = std::make_shared<engine::Texture>("Locked", 64, 32);
        // From the launcher at (0, 1, 0) facing +z: Car1 (0, 0, 20) and Car2 (0, 0, 40) are in the
        // cone, Car3 (30, 0, 20) is not.
        seconds(2.1);
    }
    WeaponLauncher& seeker() { return comp<WeaponLauncher>("Guns/G3"); }
    void between_passes(std::function<void()> act) { hook_->act = std::move(act); }

    // The lockable markers of the last frame are those of `paths`, in order, each centred on where
    // the object is now.
    void expect_markers(const std::vector<std::string>& paths) {
        // Only items with the lockable texture count, so the locked target's own marker and its
        // distance text do not disturb the order. The size check leaves the helper before drawn[i]
        // could run past the end.
        std::vector<engine::Rect> drawn;
        for (const auto& item : engine::gui::frame_record())
            if (item.texture == lockon_) drawn.push_back(item.rect);
        ASSERT_EQ(drawn.size(), paths.size());
        const auto& camera = *camera_->get_component<engine::Camera>();
        const float screen_h = static_cast<float>(engine::gui::screen_height());
        for (size_t i = 0; i < paths.size(); ++i) {
            const game::ScreenPoint p = game::world_to_screen(camera, obj(paths[i]).transform().position());
            EXPECT_FLOAT_EQ(drawn[i].x, p.x - 15) << paths[i];
            // Screen points count y from the bottom and GUI rectangles from the top, hence the
            // flip: on a screen 720 high, a point at y 360 gives a marker at 720 - 360 - 15 = 345.
            EXPECT_FLOAT_EQ(drawn[i].y, screen_h - p.y - 15) << paths[i];
        }
    }
    void expect_target(const std::string& path) {
        if (path.empty())
            EXPECT_EQ(seeker().target.get(), nullptr);
        else
            EXPECT_EQ(seeker().target.get(), &obj(path)) << path;
    }

    // The sides are odd, so half of 31 is the integer 15 that expect_markers subtracts.
    std::shared_ptr<engine::Texture> lockon_ = std::make_shared<engine::Texture>("LockOn", 31, 31);
    engine::GameObject* camera_ = nullptr;
    BetweenPasses* hook_ = nullptr;
};

TEST_F(Tracking, NothingChangedTwoLockableCarsAndTheNearestLocked) {
    for (int i = 0; i < 3; ++i) {
        frames(1);
        expect_markers({"Cars/Car1", "Cars/Car2"});
        expect_target("Cars/Car1");
    }
}

// Declared ahead because the two types need each other: a Change acts on the fixture, and the
// fixture takes a Change as its parameter.
class BetweenFrames;
struct Change {
    const char* why;
    std::function<void(BetweenFrames&)> apply;  // between two frames
    std::vector<std::string> markers;      // in the frame after
    std::string target;                    // after that frame; empty: none
    friend std::ostream& operator<<(std::ostream& os, const Change& c) { return os << c.why; }
};

// The lambdas in the table are not members, so the helpers they call must be public here; seeker,
// for one, is protected in Tracking.
class BetweenFrames : public Tracking, public ::testing::WithParamInterface<Change> {
public:
    using Tracking::frames;
    using Tracking::obj;
    using Tracking::seeker;
    using Tracking::spawn;
};

// The first frame gives the launcher answers to keep, and only one frame follows the change, so an
// answer that is a frame late fails.
TEST_P(BetweenFrames, MarkersAndLockFollow) {
    frames(1);
    GetParam().apply(*this);
    frames(1);
    expect_markers(GetParam().markers);
    expect_target(GetParam().target);
}

// The cone keeps directions whose cosine is above 0.8. With the parent 25 to the side, Car1 has
// 20/32.0 = 0.62 and drops out, while Car2 has 40/47.2 = 0.85 and stays. Turned to +x, the
// launcher sees Car3 at 30/36.1 = 0.83. The limit 0.9999 loses both cars ahead, since they lie 1
// below the launcher: 0.9988 and 0.9997.
INSTANTIATE_TEST_SUITE_P(
    Changes, BetweenFrames,
    ::testing::Values(
        Change{"a car drives out of range",
               [](BetweenFrames& f) { f.obj("Cars/Car2").transform().set_position({0, 0, 250}); },
               {"Cars/Car1"},
               "Cars/Car1"},
        Change{"a car drives into the cone",
               [](BetweenFrames& f) { f.obj("Cars/Car3").transform().set_position({2, 0, 30}); },
               {"Cars/Car1", "Cars/Car2", "Cars/Car3"},
               "Cars/Car1"},
        Change{"the cars' parent moves sideways",
               [](BetweenFrames& f) { f.obj("Cars").transform().set_position({25, 0, 0}); },
               {"Cars/Car2"},
               "Cars/Car2"},
        Change{"the launcher turns toward the third car",
               [](BetweenFrames& f) { f.obj("Guns/G3").transform().set_euler_angles({0, 90, 0}); },
               {"Cars/Car3"},
               "Cars/Car3"},
        Change{"the launchers' parent moves past the first car",
               [](BetweenFrames& f) { f.obj("Guns").transform().set_position({0, 1, 30}); },
               {"Cars/Car2"},
               "Cars/Car2"},
        Change{"the range shrinks",
               [](BetweenFrames& f) { f.seeker().DistanceLock = 30; },
               {"Cars/Car1"},
               "Cars/Car1"},
        Change{"the cone narrows", [](BetweenFrames& f) { f.seeker().AimDirection = 0.9999f; }, {}, ""},
        Change{"the locked car is switched off",
               [](BetweenFrames& f) { f.obj("Cars/Car1").set_active(false); },
               {"Cars/Car2"},
               "Cars/Car2"},
        Change{"the locked car is retagged",
               [](BetweenFrames& f) { f.obj("Cars/Car1").tag = "Untagged"; },
               {"Cars/Car2"},
               "Cars/Car2"},
        Change{"the scene order changes",
               [](BetweenFrames& f) {
                   // Detaching and attaching again makes Car1 the last child, so the marker order
                   // flips. The lock goes by distance and stays on Car1.
                   engine::Transform& car = f.obj("Cars/Car1").transform();
                   car.set_parent(nullptr);
                   car.set_parent(&f.obj("Cars").transform());
               },
               {"Cars/Car2", "Cars/Car1"},
               "Cars/Car1"},
        Change{"a car is destroyed and a new one made, perhaps in its slot",
               [](BetweenFrames& f) {
                   // The frame in between lets the launcher run without Car1 before the new car
                   // appears. Car4 at 30 is nearer than Car2 at 40 and takes the lock, but comes
                   // after it in the scene order.
                   engine::destroy(&f.obj("Cars/Car1"));
                   f.frames(1);
                   f.spawn("Car4", {0, 0, 30}).tag = "TrafficCar";
               },
               {"Cars/Car2", "Car4"},
               "Car4"}));

TEST_F(Tracking, ACarMovedBetweenTheSeekAndTheMarkersIsDrawnWhereItIsNow) {
    frames(1);
    // The seek step saw the car at 40. The expected marker is computed after the frame, from 60,
    // so a position kept from the seek step would miss.
    between_passes([this] { obj("Cars/Car2").transform().set_position({0, 0, 60}); });
    frames(1);
    expect_markers({"Cars/Car1", "Cars/Car2"});
}

TEST_F(Tracking, ALauncherTurnedBetweenTheSeekAndTheMarkersAimsFromItsNewPose) {
    frames(1);
    between_passes([this] { obj("Guns/G3").transform().set_euler_angles({0, 90, 0}); });
    frames(1);
    expect_markers({"Cars/Car3"});
    expect_target("Cars/Car1");  // the seek step had locked it already
}

TEST_F(Tracking, ACarSwitchedOffOrRetaggedBetweenTheSeekAndTheMarkersHasNoMarker) {
    frames(1);
    between_passes([this] { obj("Cars/Car1").set_active(false); });
    frames(1);
    expect_markers({"Cars/Car2"});
    // Car1 is still switched off, so once Car2 loses its tag no lockable car is left in the cone.
    between_passes([this] { obj("Cars/Car2").tag = "Untagged"; });
    frames(1);
    expect_markers({});
}

TEST_F(Tracking, ACarSwitchedOnBetweenTheSeekAndTheMarkersGetsItsMarkerFromTheNextFrame) {
    // Car3 is put inside the cone first, so being switched off is all that keeps it from a marker.
    // Switched on after the seek step, it has to wait for the next one to be found.
    obj("Cars/Car3").transform().set_position({2, 0, 30});
    obj("Cars/Car3").set_active(false);
    frames(1);
    expect_markers({"Cars/Car1", "Cars/Car2"});
    between_passes([this] { obj("Cars/Car3").set_active(true); });
    frames(1);
    expect_markers({"Cars/Car1", "Cars/Car2"});
    frames(1);
    expect_markers({"Cars/Car1", "Cars/Car2", "Cars/Car3"});
}

}  // namespace
}  // namespace combattest

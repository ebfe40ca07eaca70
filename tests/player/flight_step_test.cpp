// The five flight controllers: per-frame steps along their own axes while their class's flags are
// set, flags cleared before the first frame, nothing while the form is inactive.
#include "fixture.h"
#include "game/player/BikeflyContrloler.h"
#include "game/player/Carflycontroler.h"
#include "game/player/Helicoptercontroler.h"
#include "game/player/PlaneControler.h"
#include "game/player/Roboflycontroler.h"

namespace {

using engine::Vec3;

// The flags are pointers to class-level booleans, so setting one reaches each instance of that
// controller class, whichever object carries it.
struct Row {
    const char* cls;
    bool* forward;
    bool* climb;
    // Both steps are in units per frame, not per second.
    float forward_step, climb_step;
};

// Tests pick rows by position: kRows[2] must stay the helicopter with 0.7 and kRows[3] the plane
// with 1.0, or their expected distances no longer fit.
const Row kRows[] = {
    {"Roboflycontroler", &game::Roboflycontroler::car_trans_check, &game::Roboflycontroler::car_trans_up_check, 0.001f, 0.2f},
    {"Carflycontroler", &game::Carflycontroler::car_trans_check, &game::Carflycontroler::car_trans_up_check, 0.6f, 0.2f},
    {"Helicoptercontroler", &game::Helicoptercontroler::heli_trans_check, &game::Helicoptercontroler::heli_trans_up_check, 0.7f, 0.2f},
    {"PlaneControler", &game::PlaneControler::plane_trans_check, &game::PlaneControler::plane_trans_up_check, 1.0f, 0.2f},
    // robotleopard
    {"BikeflyContrloler", &game::BikeflyContrloler::bike_trans_check, &game::BikeflyContrloler::bike_trans_up_check, 0.6f, 0.9f},
};

struct FlightTest : playertest::EngineTest {
    engine::GameObject& form = e.create_object("form");

    // The class is looked up by name in the registry. The bike's particle1 has to be filled in
    // before the next frame runs its start.
    void add_controller(engine::GameObject& go, const Row& r) {
        engine::Component* c = go.add_component(*engine::Registry::get().find(r.cls));
        if (auto* bike = dynamic_cast<game::BikeflyContrloler*>(c))
            bike->particle1 = &e.create_object("punch effect");  // it hides this at start
    }
    void add(const Row& r) {
        *r.forward = true;  // cleared again before the first frame
        *r.climb = true;
        add_controller(form, r);
        frames(1);
    }
};

// All five controllers pile up on the one form, so each later round also shows that the earlier
// controllers stand still once their flags are cleared.
TEST_F(FlightTest, FlagsAreClearedBeforeTheFirstFrame) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.cls);
        add(r);
        EXPECT_FALSE(*r.forward);
        EXPECT_FALSE(*r.climb);
        EXPECT_EQ(form.transform().position(), Vec3{});
    }
    EXPECT_TRUE(errors().empty());
}

// For the bike, three frames give 3 x 0.6 = 1.8 forward; the next two, with both flags set, add
// 1.2 forward and 1.8 up.
TEST_F(FlightTest, StepsPerFrameAlongTheFormsOwnAxes) {
    // Turned and tilted: the steps follow the form's own forward and up axes, not the world's.
    const Vec3 euler{-20, 90, 10};
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.cls);
        auto& f = e.create_object(r.cls);
        f.transform().set_euler_angles(euler);
        add_controller(f, r);
        // This frame must come before the flags are set, because a newly added controller clears
        // them before its first frame.
        frames(1);
        const Vec3 fwd = f.transform().forward(), up = f.transform().up();

        *r.forward = true;
        frames(3);
        Vec3 p = f.transform().position();
        for (float v : {p.x - fwd.x * 3 * r.forward_step, p.y - fwd.y * 3 * r.forward_step, p.z - fwd.z * 3 * r.forward_step})
            EXPECT_NEAR(v, 0, 1e-5);

        *r.climb = true;
        frames(2);
        Vec3 q = f.transform().position() - p;
        Vec3 want = (fwd * r.forward_step + up * r.climb_step) * 2;
        EXPECT_NEAR(q.x, want.x, 1e-5);
        EXPECT_NEAR(q.y, want.y, 1e-5);
        EXPECT_NEAR(q.z, want.z, 1e-5);
        *r.forward = *r.climb = false;
    }
}

// Two frames of very different length move the plane 2 x 1 = 2 units. A step scaled to 60 per
// second would give 60 x (0.25 + 1/120) = 15.5.
TEST_F(FlightTest, StepsDoNotScaleWithTheFrameTime) {
    add(kRows[3]);  // the plane: 1 unit per frame
    *kRows[3].forward = true;
    e.frame(0.25);
    e.frame(1.0 / 120);
    EXPECT_NEAR(form.transform().position().z, 2, 1e-5);
}

// The flag is set while the form is inactive. Afterwards a single active frame moves it 0.7, so
// the three skipped frames are not made up for.
TEST_F(FlightTest, AnInactiveFormStaysWhileItsFlagsKeepTheirValues) {
    add(kRows[2]);
    form.set_active(false);
    *kRows[2].forward = true;
    frames(3);
    EXPECT_EQ(form.transform().position(), Vec3{});
    EXPECT_TRUE(*kRows[2].forward);
    form.set_active(true);
    frames(1);
    EXPECT_NEAR(form.transform().position().z, 0.7f, 1e-5);
}

}  // namespace

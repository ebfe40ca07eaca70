/*
 * Pins down the conventions of the engine's rotation, interpolation, number-to-text and random
 * helpers by comparing results with values worked out by hand. The maths and text checks are pure
 * calls and need no running engine. The random checks work on one generator shared through free
 * functions, so there the order of seeding, queueing and drawing decides the results.
 */
#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/text.h"

using namespace engine;

namespace {
void expect_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Math, EulerConventions) {
    struct Case {
        Vec3 euler;
        Vec3 forward;  // where (0, 0, 1) goes
        const char* why;
    };
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}, "yaw +90 turns forward to +X"},
        {{30, 0, 0}, {0, -0.5f, 0.8660254f}, "pitch +30 points forward down"},
        {{0, 0, 90}, {0, 0, 1}, "roll leaves forward alone"},
        {{0, 180, 0}, {0, 0, -1}, "half turn"},
        {{30, 90, 0}, {0.8660254f, -0.5f, 0}, "pitch is applied before yaw"},
    };
    for (const auto& c : cases) {
        // A failure inside expect_near is reported at the helper's own lines, so the trace is what
        // tells which case broke.
        SCOPED_TRACE(c.why);
        expect_near(Quat::euler(c.euler) * Vec3::forward(), c.forward);
    }
    // Roll is applied first: (1,0,0) rolled by 90 about Z becomes up, then the yaw cannot move it.
    expect_near(Quat::euler(0, 90, 90) * Vec3::right(), {0, 1, 0});
}

TEST(Math, EulerReadBackInRange) {
    const Vec3 cases[] = {{10, 20, 30}, {-10, -20, -30}, {0, 350, 0}, {80, 200, 10}, {0, 0, 0}, {0, -90, 0}};
    for (Vec3 e : cases) {
        Vec3 back = Quat::euler(e).euler_angles();
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.f);
            // The range is half-open: a full turn has to read back as 0, not 360.
            EXPECT_LT(v, 360.f);
        }
        // The same rotation, whichever triple reads back.
        EXPECT_NEAR(angle(Quat::euler(back), Quat::euler(e)), 0.f, 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    expect_near(Quat::euler(0, -90, 0).euler_angles(), {0, 270, 0}, 1e-3f);
}

TEST(Math, AngleInterpolationTakesTheShortWay) {
    // The short way from 10 to 350 is -20, so half of it gives 10 - 10 = 0.
    EXPECT_NEAR(lerp_angle(10, 350, 0.5f), 0.f, 1e-4f);
    // Here the short way is +20, and 350 + 10 stays 360: the result is not wrapped back to 0.
    EXPECT_NEAR(lerp_angle(350, 10, 0.5f), 360.f, 1e-4f);
    EXPECT_NEAR(lerp_angle(10, 350, 2.f), -10.f, 1e-4f);  // factor clamped to 1
    EXPECT_NEAR(lerp(0.f, 10.f, -1.f), 0.f, 0);
    EXPECT_NEAR(delta_angle(10, 350), -20.f, 1e-4f);
    EXPECT_FLOAT_EQ(move_towards(0.f, 10.f, 3.f), 3.f);
    // Only 1 is left to go, so a step of 3 stops at the target instead of reaching 12.
    EXPECT_FLOAT_EQ(move_towards(9.f, 10.f, 3.f), 10.f);
    expect_near(move_towards(Vec3{0, 0, 0}, Vec3{0, 0, 10}, 4.f), {0, 0, 4});
}

TEST(Math, LookRotationAndSlerp) {
    Quat q = Quat::look_rotation({1, 0, 0});
    expect_near(q * Vec3::forward(), {1, 0, 0});
    expect_near(q * Vec3::up(), {0, 1, 0});
    Quat half = slerp(Quat::identity(), Quat::euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(half.euler_angles().y, 45.f, 1e-3f);
    // A factor of 3 is clamped to 1, so the turn ends at 90 and not at 270.
    EXPECT_NEAR(slerp(Quat::identity(), Quat::euler(0, 90, 0), 3.f).euler_angles().y, 90.f, 1e-3f);
    expect_near(Vec3{3, 4, 0}.normalized(), {0.6f, 0.8f, 0});
    // A zero vector has no direction; it stays zero rather than becoming NaN from a division by
    // its length.
    expect_near(Vec3{}.normalized(), {0, 0, 0});
}

TEST(Text, Forms) {
    EXPECT_EQ(to_text(12), "12");
    EXPECT_EQ(to_text(-3), "-3");
    EXPECT_EQ(to_text(true), "True");
    EXPECT_EQ(to_text(false), "False");
    EXPECT_EQ(to_text(5.f), "5");
    EXPECT_EQ(to_text(65.7f), "65.7");
    EXPECT_EQ(to_text(0.1f), "0.1");
    EXPECT_EQ(to_text(-0.f), "0");
    float back;
    // Exact equality below means the text must carry enough digits to restore the same float,
    // while 65.7f above still prints short.
    ASSERT_TRUE(parse_float(to_text(1.f / 3.f), back));
    EXPECT_EQ(back, 1.f / 3.f);
}

TEST(Random, RangesAndQueue) {
    random::seed(7);
    bool saw_min = false;
    // Integer draws exclude the upper bound, giving 2, 3 or 4, while float draws may reach theirs.
    // With 2000 draws over three values, never seeing 2 would point to a wrong lower bound.
    for (int i = 0; i < 2000; ++i) {
        int v = random::range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);
        saw_min |= v == 2;
        float f = random::range(1.f, 2.f);
        ASSERT_GE(f, 1.f);
        ASSERT_LE(f, 2.f);
        ASSERT_NEAR(random::on_unit_sphere().magnitude(), 1.f, 1e-4f);
    }
    EXPECT_TRUE(saw_min);
    random::seed(7);
    int a = random::range(0, 1000);
    random::seed(7);
    EXPECT_EQ(random::range(0, 1000), a);
    // Queued values answer the next draws in order, the integer one first and then the float.
    random::queue({3, 0.25});
    EXPECT_EQ(random::range(0, 10), 3);
    EXPECT_FLOAT_EQ(random::range(0.f, 1.f), 0.25f);
}

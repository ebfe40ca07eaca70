// Exact sums of the reward module: prize table, spin cost, the 32-bit limits, count-ups, and
// where a mini-game wheel must stop to put a sector under its pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/rewards/arithmetic.h"
#include "game/rewards/wheel_spin.h"

namespace {

using namespace game::rewards;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(CoinWheel, PrizeByStopAngle) {
    struct Case {
        float angle;
        int32_t coins;
    };
    const Case cases[] = {
        {0, 1000},    {-30, 100},   {-60, 300},  {-90, 700},  {-120, 100}, {-150, 200}, {-180, 900},
        {-210, 100},  {-240, 300},  {-270, 500}, {-300, 100}, {-330, 200},
        {-45, 300},   // between sectors
        {-30.9f, 100},  // read by its integer part
        {-0.5f, 1000},  // truncated toward zero
        {-360, 300},  // never a stop angle: the remainder lies in -330 … 0
        {30, 300},
        {std::numeric_limits<float>::quiet_NaN(), 300},
    };
    for (const Case& c : cases) EXPECT_EQ(coin_wheel_prize(c.angle), c.coins) << "angle " << c.angle;
}

TEST(CoinWheel, EverySectorPaysItsRowAndTheMeanIs375) {
    int32_t total = 0;
    for (int32_t i = 0; i < 12; ++i) {
        const float sector = coin_wheel_sector(i);
        const float stop = std::fmod(-(sector + 1800), 360.f);
        total += coin_wheel_prize(stop);
    }
    EXPECT_FLOAT_EQ(coin_wheel_sector(11), 360);
    EXPECT_EQ(total, 375 * 12);
}

TEST(SpinCost, PanelFourCostsFiftyAndSpinsNeedTheirCost) {
    EXPECT_EQ(spin_cost(4, 300), 50);
    EXPECT_EQ(spin_cost(0, 300), 300);
    EXPECT_EQ(spin_cost(7, 120), 120);
    struct Case {
        int32_t coins, cost;
        bool ok;
    };
    const Case cases[] = {
        {99, 50, false},    // below the threshold of 100, whatever the cost
        {100, 50, true},
        {100, 300, false},  // would go to -200
        {299, 300, false},
        {300, 300, true},
        {kMax, 300, true},
        {-5, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(can_pay_spin(c.coins, c.cost), c.ok) << c.coins << " for " << c.cost;
}

TEST(Limits, SumsAndProductsStopAtThe32BitLimits) {
    EXPECT_EQ(clamped_add(2000, 1499), 3499);
    EXPECT_EQ(clamped_add(kMax - 10, 1499), kMax);
    EXPECT_EQ(clamped_add(kMin + 10, -300), kMin);
    EXPECT_EQ(clamped_add(kMax, static_cast<int64_t>(kMax) * 50), kMax);
    EXPECT_EQ(clamped_add(0, std::numeric_limits<int64_t>::min()), kMin);
    EXPECT_EQ(clamped_mul(3, 50), 150);
    EXPECT_EQ(clamped_mul(kMax, 50), kMax);
    EXPECT_EQ(clamped_mul(kMin, 20), kMin);
    EXPECT_EQ(clamped_mul(-3, 50), -150);
}

TEST(CountUp, MovesFromPreviousToCurrentInHalfASecond) {
    EXPECT_EQ(count_up_value(2000, 3000, 0), 2000);
    EXPECT_EQ(count_up_value(2000, 3000, 0.25f), 2500);
    EXPECT_EQ(count_up_value(2000, 3000, 0.5f), 3000);
    EXPECT_EQ(count_up_value(2000, 3000, 2), 3000);
    // Down, truncated toward zero.
    EXPECT_EQ(count_up_value(0, -300, 0.25f), -150);
    EXPECT_EQ(count_up_value(0, -3, 0.25f), -1);
    // Large balances are not rounded on the way.
    EXPECT_EQ(count_up_value(kMax - 1000, kMax, 0.25f), kMax - 500);
    EXPECT_EQ(count_up_value(kMin, kMax, 0.25f), 0);  // -0.5, truncated
}

TEST(Ease, SmootherstepEndsAndMiddle) {
    EXPECT_FLOAT_EQ(smootherstep(0), 0);
    EXPECT_FLOAT_EQ(smootherstep(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(smootherstep(1), 1);
    EXPECT_FLOAT_EQ(smootherstep(2), 1);
    EXPECT_NEAR(smootherstep(0.25f), 0.103515625f, 1e-7);
}

TEST(Neighbours, WrapAroundTheList) {
    struct Case {
        int32_t index, n, prev, next;
    };
    const Case cases[] = {{0, 3, 2, 1}, {3, 4, 2, 0}, {1, 4, 0, 2}, {0, 1, 0, 0}, {kMax - 1, kMax, kMax - 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(previous_index(c.index, c.n), c.prev) << c.index << " of " << c.n;
        EXPECT_EQ(next_index(c.index, c.n), c.next) << c.index << " of " << c.n;
    }
}

// The angle that puts sector k under the pointer is -k × step modulo 360, reached by turning
// clockwise at least the given full turns from wherever the wheel stands.
TEST(WheelStop, PutsTheSectorUnderThePointerTurningClockwise) {
    for (int32_t n : {8, 12}) {
        const float step = 360.f / static_cast<float>(n);
        for (float from : {0.f, 15.f, 200.f, 359.f}) {
            for (int32_t k = 0; k < n; ++k) {
                const float stop = stop_angle(from, k, n, 3);
                float under = std::fmod(-stop, 360.f) / step;  // sector at the pointer
                EXPECT_NEAR(std::fmod(std::round(under), static_cast<float>(n)), static_cast<float>(k), 1e-3)
                    << n << " sectors from " << from << " to " << k;
                EXPECT_NEAR(under, std::round(under), 1e-3);
                EXPECT_LE(stop, from - 3 * 360.f + 1e-3f);
                EXPECT_GT(stop, from - 4 * 360.f - 1e-3f);
            }
        }
    }
}

}  // namespace

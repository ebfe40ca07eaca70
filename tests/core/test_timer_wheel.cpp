/*
 * Steps a timer wheel through rising times and checks that entries come out in due order, none
 * early and none lost, with one output vector gathering the results of every take_due call.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/core/timer_wheel.h"

using engine::TimerWheel;

TEST(TimerWheel, FiresInDueOrderThenInOrderOfAdding) {
    TimerWheel<int> w;
    // Near, far beyond the wheel's reach, and several due at the same time.
    const double dues[] = {0.5, 30.0, 0.5, 0.25, 100.0, 30.0, 0.5, 7.99, 8.01};
    for (int i = 0; i < 9; ++i) w.add(dues[i], i);
    std::vector<int> out;
    for (double t = 0; t <= 101; t += 1.0 / 60) w.take_due(t, out);
    // Values are indices into dues: 3 is due at 0.25, then 0, 2 and 6 share 0.5 and keep their
    // order of adding.
    EXPECT_EQ(out, (std::vector<int>{3, 0, 2, 6, 7, 8, 1, 5, 4}));
    EXPECT_EQ(w.size(), 0u);
}

TEST(TimerWheel, NothingFiresEarlyAndALateFrameCatchesUp) {
    TimerWheel<int> w;
    std::mt19937 rng(1);
    std::vector<double> due;
    for (int i = 0; i < 5000; ++i) {
        due.push_back(static_cast<double>(rng() % 20000) / 1000.0);
        w.add(due.back(), i);
    }
    std::vector<int> out;
    double t = 0;
    size_t seen = 0;
    while (w.size() > 0) {
        t += (rng() % 4 == 0) ? 0.5 : 1.0 / 60;  // now and then a long frame
        w.take_due(t, out);
        for (; seen < out.size(); ++seen) {
            ASSERT_LE(due[static_cast<size_t>(out[seen])], t + TimerWheel<int>::kEpsilon);
            if (seen > 0) {
                // The previous entry may come from an earlier frame, so order holds across calls
                // too; equal dues pass.
                ASSERT_LE(due[static_cast<size_t>(out[seen - 1])], due[static_cast<size_t>(out[seen])]);
            }
        }
    }
    EXPECT_EQ(out.size(), 5000u);
}

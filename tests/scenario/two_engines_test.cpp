// Engines on several threads of one process, each with its own scene, settings and random numbers.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/scenario/scenario.h"

namespace {

scenario::Options game_options(uint64_t seed = 1) {
    scenario::Options o;
    o.scenes_dir = std::string(RS_SOURCE_DIR) + "/scenes";
    o.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    o.seed = seed;
    return o;
}

const std::string kDemo = std::string(RS_SOURCE_DIR) + "/scenarios/demo.scn";

// The demo mission alone, then on two threads at once, and beside a different mission with its
// own seed: every run must end with the world where the lone run left it, to the bit.
TEST(TwoEngines, AMissionOnItsOwnThreadEndsWhereItEndsAlone) {
    const scenario::Outcome alone = scenario::run_file(kDemo, game_options());
    ASSERT_TRUE(alone.passed) << alone.line << ": " << alone.message;
    ASSERT_NE(alone.world_hash, 0u);

    scenario::Outcome a, b;
    std::thread ta([&] { a = scenario::run_file(kDemo, game_options()); });
    std::thread tb([&] { b = scenario::run_file(kDemo, game_options()); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a.passed) << a.line << ": " << a.message;
    ASSERT_TRUE(b.passed) << b.line << ": " << b.message;
    EXPECT_EQ(a.world_hash, alone.world_hash);
    EXPECT_EQ(b.world_hash, alone.world_hash);

    // A different scene, settings store and seed next door changes nothing either.
    const std::string other = std::string(RS_SOURCE_DIR) + "/scenarios/missions/times_up.scn";
    const scenario::Outcome other_alone = scenario::run_file(other, game_options(7));
    ASSERT_TRUE(other_alone.passed) << other_alone.line << ": " << other_alone.message;
    scenario::Outcome c, d;
    std::thread tc([&] { c = scenario::run_file(kDemo, game_options()); });
    std::thread td([&] { d = scenario::run_file(other, game_options(7)); });
    tc.join();
    td.join();
    ASSERT_TRUE(c.passed) << c.line << ": " << c.message;
    ASSERT_TRUE(d.passed) << d.line << ": " << d.message;
    EXPECT_EQ(c.world_hash, alone.world_hash);
    EXPECT_EQ(d.world_hash, other_alone.world_hash);
    EXPECT_NE(d.world_hash, alone.world_hash);
}

}  // namespace

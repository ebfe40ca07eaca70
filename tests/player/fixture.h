// A running engine over the player's test scenes (the player rig with a minimal in-game controls
// panel), stepped at 60 frames per second.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "tests/support/scene_probe.h"
#include "tests/support/private_dir.h"

namespace playertest {

inline engine::EngineConfig config() {
    engine::EngineConfig c;
    c.scenes_dir = std::string(RS_SOURCE_DIR) + "/tests/player/scenes";
    c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    c.data_dir = rs_test::process_dir().str("data");
    return c;
}

struct EngineTest : ::testing::Test {
    engine::Engine e{config()};
    static constexpr double kFrame = 1.0 / 60;

    EngineTest() {
        engine::journal().clear();
        engine::Registry::get().reset_statics();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }
    // Frames until `s` seconds of game time have passed (the time scale stays 1).
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

    // "A/B/C" from the scene root, inactive objects included.
    engine::GameObject& obj(std::string_view path) { return rs_test::object_at(e, path); }
    template <class T>
    T& comp(std::string_view path) {
        return rs_test::component_at<T>(e, path);
    }
    size_t count(engine::JournalKind kind, std::string_view text, size_t from = 0) const {
        return rs_test::journal_count(kind, text, from);
    }
    std::vector<std::string> errors() const { return rs_test::journal_texts(engine::JournalKind::Error); }
};

// The player rig loaded and its first frame run.
struct RigTest : EngineTest {
    RigTest() {
        e.load_now("rig");
        frames(1);
    }
};

}  // namespace playertest

// A running engine over a small scene folder, and a recording behaviour.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "tests/support/private_dir.h"

namespace coretest {

inline engine::EngineConfig test_config() {
    engine::EngineConfig c;
    c.scenes_dir = std::string(RS_TEST_DATA) + "/core_scenes";
    c.assets_dir = std::string(RS_TEST_DATA);
    c.data_dir = rs_test::process_dir().str("data");
    return c;
}

struct EngineTest : ::testing::Test {
    engine::Engine e{test_config()};
    EngineTest() { engine::journal().clear(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0 / 60);
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (auto& j : engine::journal().since(0))
            if (j.kind == engine::JournalKind::Error) out.push_back(j.text);
        return out;
    }
};

// Every lifecycle call it gets, with its object's name, in one process-wide list.
inline std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

}  // namespace coretest

// Runs scenario text against the test scenes (tests/data/scenes), whose scene "Runner" uses the
// Probe behaviour of probe.cpp.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/scenario/scenario.h"

namespace scenario_test {

inline scenario::Options test_options() {
    scenario::Options o;
    o.scenes_dir = std::string(RS_TEST_DATA) + "/scenes";
    o.assets_dir = RS_TEST_DATA;
    return o;
}

inline scenario::Outcome run(const std::string& text, scenario::Options o = test_options()) {
    return scenario::run_text("test.scn", text, o);
}

// A scenario expected to pass, or to fail at `line` with a message containing `message`.
struct Case {
    Case(const char* w, std::string s, int l = 0, std::string m = {})
        : what(w), script(std::move(s)), line(l), message(std::move(m)) {}
    const char* what;
    std::string script;
    int line;             // 0: passes
    std::string message;  // part of the failure message
};

inline void check(const Case& c) {
    scenario::Outcome r = run(c.script);
    if (c.line == 0) {
        EXPECT_TRUE(r.passed) << c.what << ": failed at line " << r.line << ": " << r.message;
    } else {
        EXPECT_FALSE(r.passed) << c.what << ": passed";
        EXPECT_EQ(r.line, c.line) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos)
            << c.what << ": message \"" << r.message << "\" lacks \"" << c.message << "\"";
    }
}

}  // namespace scenario_test

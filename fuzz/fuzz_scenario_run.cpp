// libFuzzer target for the scenario runner: any text is run as a scenario over the small scenes
// of the runner's tests (tests/data/scenes, with their Probe behaviour). Whatever the text says
// (NaN, infinities and integers of any size included), the run ends with an outcome, and a
// failure names a line. Two kinds of input are passed over, because they cost time and find
// nothing: waits and frame counts longer than a few seconds, and the Probe's own crash operation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scenario/scenario.h"
#include "engine/scenario/script.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A finite number, or 0 for a word that is not one.
double number(const std::string& w) {
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    return std::isfinite(v) ? std::fabs(v) : 0;
}

// An upper bound of the frames the commands run (a wait-game may stand still for 60 s of real
// time), at the highest frame rate they set.
double frames_run(const std::vector<scenario::Command>& commands) {
    double fps = 60, frames = 0;
    for (const auto& c : commands) {
        const std::string& name = c.form->name;
        if (c.args.empty()) continue;
        if (name == "fps") fps = std::max(fps, number(c.args[0]));
        if (name == "frames") frames += number(c.args[0]);
        if (name == "wait") frames += number(c.args[0]) * fps;
        if (name == "wait-game") frames += (number(c.args[0]) + 60) * fps;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("Crash") != std::string::npos) return 0;
    try {
        if (frames_run(scenario::parse_script(text)) > 4000) return 0;
    } catch (const scenario::ScriptError&) {
        // Runs too: the runner must report it the same way.
    }
    static const scenario::Options options = [] {
        scenario::Options o;
        o.scenes_dir = std::string(RS_SOURCE_DIR) + "/tests/data/scenes";
        o.assets_dir = std::string(RS_SOURCE_DIR) + "/tests/data";
        return o;
    }();
    const scenario::Outcome out = scenario::run_text("fuzz.scn", text, options);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    check(out.passed || (out.line >= 0 && out.line <= lines));
    return 0;
}

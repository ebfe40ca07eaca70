// The scenario runner's own cost: a 400-second mission must run in a small fraction of a second.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/scene_loader.h"
#include "engine/scenario/scenario.h"

namespace {

scenario::Options options(bool trace) {
    scenario::Options o;
    o.scenes_dir = std::string(RS_SOURCE_DIR) + "/tests/data/scenes";
    o.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    o.trace = trace;
    return o;
}

// 400 s at 60 frames a second with a joystick held the whole time: 24,000 frames.
void BM_FourHundredSecondMission(benchmark::State& state) {
    const std::string text =
        "load DemoLevel\njoystick playerjoystick 0.5 1\nwait 400\nexpect coord robotleopard y == 0\n";
    scenario::Options o = options(state.range(0) != 0);
    for (auto _ : state) {
        scenario::Outcome r = scenario::run_text("mission.scn", text, o);
        if (!r.passed) state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.counters["frames/s"] = benchmark::Counter(24000.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FourHundredSecondMission)->Arg(0)->Arg(1)->ArgName("trace")->Unit(benchmark::kMillisecond);

// Parsing a long scenario: every line is checked before anything runs.
void BM_Parse1000Lines(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "expect field Probe Probe.count == 1\nclick Canvas/btn_ok\nwait 0.5\nexpect text #ui[2]/Title \"a b\"\n";
    for (auto _ : state) benchmark::DoNotOptimize(scenario::check_syntax(text));
}
BENCHMARK(BM_Parse1000Lines)->Unit(benchmark::kMicrosecond);

// The fixed costs of a scenario run, as the runner pays them: an engine started on a fresh data
// folder (a new settings store), then torn down with its folder.
struct FreshFolder {
    std::string path;
    FreshFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "roboshift-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~FreshFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

engine::EngineConfig game_config(const std::string& data_dir) {
    engine::EngineConfig c;
    c.scenes_dir = std::string(RS_SOURCE_DIR) + "/scenes";
    c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    c.data_dir = data_dir;
    c.deterministic = true;
    return c;
}

void BM_EngineStartAndStop(benchmark::State& state) {
    for (auto _ : state) {
        FreshFolder data;
        engine::Engine e(game_config(data.path));
        benchmark::DoNotOptimize(e.find_subsystem("platform"));
    }
}
BENCHMARK(BM_EngineStartAndStop)->Unit(benchmark::kMicrosecond);

// The demo's mission scene with its part files: each load after the first also unloads the last,
// which has run a frame (its behaviours started) as a played scene has. With parsed=1 the files'
// trees are kept from the last load, as for the demo's second load; with 0 every load parses.
void BM_LoadMissionScene(benchmark::State& state) {
    FreshFolder data;
    engine::Engine e(game_config(data.path));
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            engine::clear_scene_file_cache();
            state.ResumeTiming();
        }
        e.load_now("Task2_389");
        state.PauseTiming();
        e.frame(1.0 / 60);
        state.ResumeTiming();
    }
    if (e.escaped_errors() != 0) state.SkipWithError("errors escaped while loading");
}
BENCHMARK(BM_LoadMissionScene)->Arg(0)->Arg(1)->ArgName("parsed")->Unit(benchmark::kMicrosecond);

}  // namespace

// The built-in demo (scenarios/demo.scn) on the game's own scenes. The label is the world-pose
// hash it ends with, which must not change when the engine is reworked.
void BM_DemoMission(benchmark::State& state) {
    scenario::Options o;
    o.scenes_dir = std::string(RS_SOURCE_DIR) + "/scenes";
    o.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    scenario::Outcome r;
    for (auto _ : state) {
        r = scenario::run_file(std::string(RS_SOURCE_DIR) + "/scenarios/demo.scn", o);
        if (!r.passed) state.SkipWithError(r.message.c_str());
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "hash %016llx", static_cast<unsigned long long>(r.world_hash));
    state.SetLabel(hash);
}
BENCHMARK(BM_DemoMission)->Unit(benchmark::kMillisecond);

// The scenario runner's own cost: a 400-second mission must run in a small fraction of a second.
#include <benchmark/benchmark.h>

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

}  // namespace

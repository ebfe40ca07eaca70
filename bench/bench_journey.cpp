// The whole game played: the demo journey as its own process (start-up included) and in this
// one, and the explorer over the whole build. Each reports the time the journey would take live
// (game_s, the real time the engine counted), the wall time and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/scenario/explore.h"
#include "engine/scenario/scenario.h"

namespace {

const std::string kSource = RS_SOURCE_DIR;

scenario::Options game_options() {
    scenario::Options o;
    o.scenes_dir = kSource + "/scenes";
    o.assets_dir = kSource + "/assets";
    return o;
}

// Seconds the demo would last live, from one run in this process.
double demo_game_seconds() {
    static const double played = [] {
        scenario::Outcome r = scenario::run_file(kSource + "/scenarios/demo.scn", game_options());
        return r.passed ? r.played : -1.0;
    }();
    return played;
}

void BM_DemoJourneyProcess(benchmark::State& state) {
    const double game = demo_game_seconds();
    if (game <= 0) {
        state.SkipWithError("the demo does not pass");
        return;
    }
    const std::string command = std::string("\"") + RS_ROBOSHIFT + "\" demo --fresh > /dev/null 2>&1";
    double wall = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (status != 0) state.SkipWithError("roboshift demo failed");
    }
    const double per_run = wall / static_cast<double>(state.iterations());
    state.counters["game_s"] = game;
    state.counters["wall_s"] = per_run;
    state.counters["ratio"] = game / per_run;
}
BENCHMARK(BM_DemoJourneyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoJourneyInProcess(benchmark::State& state) {
    double played = 0, wall = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scenario::Outcome r = scenario::run_file(kSource + "/scenarios/demo.scn", game_options());
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.passed) state.SkipWithError(r.message.c_str());
        played = r.played;
    }
    const double per_run = wall / static_cast<double>(state.iterations());
    state.counters["game_s"] = played;
    state.counters["wall_s"] = per_run;
    state.counters["ratio"] = played / per_run;
}
BENCHMARK(BM_DemoJourneyInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The explorer as the test suite runs it over the whole build: presses a second, and the time
// until every scene of the build had been reached.
void BM_ExploreWholeBuild(benchmark::State& state) {
    scenario::ExploreOptions o;
    o.run = game_options();
    std::ifstream in(kSource + "/scenarios/explore/progress.setup");
    std::stringstream setup;
    setup << in.rdbuf();
    o.setup = setup.str();
    o.starts = {"Consent", "MissionSelection3", "The City 2"};
    o.max_screens_per_scene = 3;
    o.max_presses = 1500;
    o.max_time = 60000;
    double presses = 0, wall = 0, cover = 0, played = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double covered_at = -1;
        o.progress = [&](const scenario::ExploreProgress& p) {
            if (covered_at < 0 && p.scenes_reached == p.scenes_in_build)
                covered_at = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        scenario::ExploreReport r = scenario::explore(o);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.clean()) state.SkipWithError(scenario::report_text(r).c_str());
        presses += static_cast<double>(r.presses.size());
        cover += covered_at;
        played += r.played;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["presses"] = presses / n;
    state.counters["presses_per_s"] = presses / wall;
    state.counters["cover_s"] = cover / n;
    state.counters["game_s"] = played / n;
    state.counters["wall_s"] = wall / n;
}
BENCHMARK(BM_ExploreWholeBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

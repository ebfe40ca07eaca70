// How the engine's costs grow with the scene: frame dispatch against a plain virtual loop (paired in
// one run), load and unload of flat scenes from 100 to 30,000 objects, and the tag search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/allocator.h"
#include "engine/core/engine.h"
#include "tests/support/private_dir.h"

using namespace engine;

namespace {

// The heap decides much of a load's figure and some of a large city's frame, so the report names it.
const bool heap_named = [] {
    benchmark::AddCustomContext("heap", engine::allocator_name());
    return true;
}();

EngineConfig bench_config(const std::string& scenes = "") {
    EngineConfig c;
    c.scenes_dir = scenes.empty() ? rs_test::process_dir().str("no-scenes") : scenes;
    c.data_dir = rs_test::process_dir().str("data");
    return c;
}

template <int K>
class Busy : public Component {
public:
    int n = 0;
    void update() override { n += K; }
};
RS_REFLECT_NAMED(Busy<0>, "ScaleBusy0") {}
RS_REFLECT_NAMED(Busy<1>, "ScaleBusy1") {}
RS_REFLECT_NAMED(Busy<2>, "ScaleBusy2") {}
RS_REFLECT_NAMED(Busy<3>, "ScaleBusy3") {}
RS_REFLECT_NAMED(Busy<4>, "ScaleBusy4") {}
RS_REFLECT_NAMED(Busy<5>, "ScaleBusy5") {}
RS_REFLECT_NAMED(Busy<6>, "ScaleBusy6") {}
RS_REFLECT_NAMED(Busy<7>, "ScaleBusy7") {}

Component* add_busy(GameObject& go, int k) {
    switch (k) {
        case 0: return go.add_component<Busy<0>>();
        case 1: return go.add_component<Busy<1>>();
        case 2: return go.add_component<Busy<2>>();
        case 3: return go.add_component<Busy<3>>();
        case 4: return go.add_component<Busy<4>>();
        case 5: return go.add_component<Busy<5>>();
        case 6: return go.add_component<Busy<6>>();
        default: return go.add_component<Busy<7>>();
    }
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Each repetition runs one engine frame and one virtual loop over the same behaviours grouped by
// class, alternating which goes first; `ratio` is the frame's time over the loop's.
void BM_DispatchPaired(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine e(bench_config());
    std::mt19937 rng(3);
    std::vector<std::vector<Component*>> groups(8);
    for (int i = 0; i < n; ++i) {
        const int k = static_cast<int>(rng() % 8);
        groups[static_cast<size_t>(k)].push_back(add_busy(e.create_object("o"), k));
    }
    std::vector<Component*> by_class;
    for (auto& g : groups) by_class.insert(by_class.end(), g.begin(), g.end());
    e.frame(1.0 / 60);
    double frame_s = 0, loop_s = 0;
    bool frame_first = true;
    for (auto _ : state) {
        auto run_frame = [&] {
            const auto t0 = Clock::now();
            e.frame(1.0 / 60);
            frame_s += seconds_since(t0);
        };
        auto run_loop = [&] {
            const auto t0 = Clock::now();
            for (Component* c : by_class) c->update();
            benchmark::ClobberMemory();
            loop_s += seconds_since(t0);
        };
        if (frame_first) {
            run_frame();
            run_loop();
        } else {
            run_loop();
            run_frame();
        }
        frame_first = !frame_first;
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frame_s / it * 1e6;
    state.counters["loop_us"] = loop_s / it * 1e6;
    state.counters["ratio"] = loop_s > 0 ? frame_s / loop_s : 0;
}
BENCHMARK(BM_DispatchPaired)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A flat scene of n root objects, each with a transform pose and one behaviour. One iteration loads
// it (unloading the last copy) and runs a frame, as a game does between loads.
void BM_SceneLoadFlat(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto dir = rs_test::process_dir().path() / ("flat" + std::to_string(n));
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "flat.json");
        out << R"({"objects": [)";
        for (int i = 0; i < n; ++i) {
            if (i) out << ",";
            out << R"({"name": "o)" << i << R"(", "tag": "T)" << (i % 4) << R"(", "position": [1, 2, 3], )"
                << R"("components": [{"type": "ScaleBusy)" << (i % 8) << R"("}]})";
        }
        out << "]}";
        std::ofstream b(dir / "build.json");
        b << R"({"scenes": ["flat"]})";
    }
    Engine e(bench_config(dir.string()));
    e.load_now("flat");  // the parsed file is kept from here on
    e.frame(1.0 / 60);
    double load_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        e.load_now("flat");
        load_s += seconds_since(t0);
        e.frame(1.0 / 60);
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load_s / it * 1e3;
    state.counters["us_per_object"] = load_s / it / n * 1e6;
}
BENCHMARK(BM_SceneLoadFlat)->Arg(100)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// 4,000 objects of the searched tag among 16,000 others, in nested groups: the search a seeking
// weapon makes every frame.
void BM_FindObjectsWithTag(benchmark::State& state) {
    Engine e(bench_config());
    const int groups = 400;
    for (int g = 0; g < groups; ++g) {
        GameObject& block = e.create_object("block");
        for (int i = 0; i < 50; ++i) {
            GameObject& o = e.create_object(i % 5 == 0 ? "car" : "prop", &block.transform());
            o.tag = i % 5 == 0 ? "TrafficCar" : (i % 2 ? "Untagged" : "Prop");
        }
    }
    e.frame(1.0 / 60);
    std::vector<GameObject*> out;
    for (auto _ : state) {
        out.clear();
        find_objects_with_tag("TrafficCar", out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out.size() != 4000) state.SkipWithError("wrong count");
}
BENCHMARK(BM_FindObjectsWithTag)->Unit(benchmark::kMicrosecond);

// "The City 1" with its 40 traffic cars copied onto a grid of blocks, each block with its own copy
// of the routes its cars drive. One iteration is one frame of 0.02 s: the logic and one physics step.
std::string city_folder(int cars) {
    namespace fs = std::filesystem;
    const fs::path dir = rs_test::process_dir().path() / ("city" + std::to_string(cars));
    if (fs::exists(dir / "build.json")) return dir.string();
    fs::create_directories(dir);
    fs::copy(fs::path(RS_SOURCE_DIR) / "scenes", dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    nlohmann::json world = nlohmann::json::parse(std::ifstream(dir / "parts" / "combat_world.json"));
    nlohmann::json traffic, routes;
    for (auto& o : world["objects"]) {
        if (o["name"] == "Traffic") traffic = o;
        if (o["name"] == "TrafficRoutes") routes = o;
    }
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(dir / "The City 1.json"));
    const int blocks = std::max(1, cars / 40);
    for (int b = 1; b < blocks; ++b) {
        const float dx = static_cast<float>(b % 20) * 400.f, dz = static_cast<float>(b / 20) * 400.f;
        auto shift = [&](nlohmann::json& o) {
            if (o.contains("position")) {
                o["position"][0] = o["position"][0].get<float>() + dx;
                o["position"][2] = o["position"][2].get<float>() + dz;
            }
        };
        nlohmann::json r = routes;
        r["name"] = "TrafficRoutes" + std::to_string(b);
        for (auto& route : r["children"])
            for (auto& point : route["children"]) shift(point);
        nlohmann::json t = traffic;
        t["name"] = "Traffic" + std::to_string(b);
        for (auto& car : t["children"]) {
            shift(car);
            for (auto& c : car["components"])
                if (c.contains("fields") && c["fields"].contains("pathsGiven")) {
                    std::string path = c["fields"]["pathsGiven"];
                    c["fields"]["pathsGiven"] = r["name"].get<std::string>() + path.substr(path.find('/'));
                }
        }
        scene["objects"].push_back(r);
        scene["objects"].push_back(t);
    }
    std::ofstream(dir / "City.json") << scene.dump();
    std::ofstream(dir / "build.json") << R"({"scenes": ["City"]})";
    return dir.string();
}

// The physics step is timed by two subsystems on either side of the physics world's (order 20),
// whose fixed-step hooks run just before and just after it.
thread_local Clock::time_point g_step_began;
thread_local double g_step_s = 0;
struct StepClockBefore : Subsystem {
    void on_fixed_step(float) override { g_step_began = Clock::now(); }
};
struct StepClockAfter : Subsystem {
    void on_fixed_step(float) override { g_step_s += seconds_since(g_step_began); }
};
const SubsystemRegistrar kBefore("bench-step-clock-before", 19, [](Engine&) { return std::make_unique<StepClockBefore>(); });
const SubsystemRegistrar kAfter("bench-step-clock-after", 21, [](Engine&) { return std::make_unique<StepClockAfter>(); });

// A timed frame, on its own so that an instruction count (valgrind --toggle-collect=*city_frame*)
// takes in the timed frames and nothing else.
[[gnu::noinline]] void city_frame(Engine& e) { e.frame(0.02); }

// `logic_us` is a frame less its physics step (`physics_us`); the per-car figures divide by the
// cars found.
void play_city(benchmark::State& state, int64_t warm_up) {
    const int cars = static_cast<int>(state.range(0));
    EngineConfig c = bench_config(city_folder(cars));
    c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    Engine e(c);
    e.load_now("City");
    for (int64_t i = 0; i < warm_up; ++i) e.frame(0.02);
    g_step_s = 0;
    double frame_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        city_frame(e);
        frame_s += seconds_since(t0);
    }
    const double found = static_cast<double>(find_objects_with_tag("TrafficCar").size());
    const double it = static_cast<double>(state.iterations());
    state.counters["cars"] = found;
    state.counters["frame_us"] = frame_s / it * 1e6;
    state.counters["logic_us"] = (frame_s - g_step_s) / it * 1e6;
    state.counters["physics_us"] = g_step_s / it * 1e6;
    state.counters["logic_ns_per_car"] = found > 0 ? (frame_s - g_step_s) / it / found * 1e9 : 0;
    state.counters["frame_ns_per_car"] = found > 0 ? frame_s / it / found * 1e9 : 0;
}
void BM_CityFrame(benchmark::State& state) { play_city(state, 30); }
BENCHMARK(BM_CityFrame)->Arg(40)->Arg(400)->Arg(4000)->Arg(40000)->Unit(benchmark::kMicrosecond);
// A known number of frames, for counting instructions per frame (valgrind --tool=callgrind
// --toggle-collect='*city_frame*'): the timed runs choose their own iteration counts, and the call
// counts callgrind reports for a function collection is toggled on at are not the calls made.
// The second argument is the frames played first. In the first 80 frames after the load every
// driving car drives along an axis, so that its turns change nothing; later legs start a little
// off their axis (a waypoint is reached within a tenth of a unit). A timed run's frames are mostly
// later ones, as are those counted after 2,000 frames.
void BM_CityFrameCounted(benchmark::State& state) { play_city(state, state.range(1)); }
BENCHMARK(BM_CityFrameCounted)->Args({4000, 30})->Args({4000, 2000})->Args({40000, 30})->Iterations(50)->Unit(benchmark::kMicrosecond);

// A timed reload, on its own for instruction counts (valgrind --toggle-collect=*city_reload*): the
// first load, which reads the files, is left out.
[[gnu::noinline]] void city_reload(Engine& e) { e.load_now("City"); }

// Loading that city: parse kept, unload of the last copy included.
void BM_CityLoad(benchmark::State& state) {
    EngineConfig c = bench_config(city_folder(static_cast<int>(state.range(0))));
    c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    Engine e(c);
    e.load_now("City");
    e.frame(0.02);
    double first_frame_s = 0;
    for (auto _ : state) {
        city_reload(e);
        state.PauseTiming();
        const auto t0 = Clock::now();
        e.frame(0.02);
        first_frame_s += seconds_since(t0);
        state.ResumeTiming();
    }
    // Not part of the load's figure: the frame after it, where the physics world takes the new
    // colliders in.
    state.counters["first_frame_ms"] = first_frame_s / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_CityLoad)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reloads with no frame between them: each unload finds the last load's colliders and bodies still
// waiting to join the physics world, and takes them out of the lists they wait in.
void BM_CityReloadUnflushed(benchmark::State& state) {
    EngineConfig c = bench_config(city_folder(static_cast<int>(state.range(0))));
    c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    Engine e(c);
    e.load_now("City");
    for (auto _ : state) city_reload(e);
}
BENCHMARK(BM_CityReloadUnflushed)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

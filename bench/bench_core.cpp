// Frame dispatch, delayed calls and routines, scene load.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "engine/core/engine.h"
#include "tests/support/private_dir.h"

using namespace engine;

namespace {

// Times the engine's frame dispatch, delayed calls, waiting routines and scene loading with Google
// Benchmark, each case in an engine of its own. Population builds the same mix of behaviours for
// two cases, so that the engine's dispatch can be set against a bare virtual loop over like
// objects. The other cases fill an engine themselves, and frame() moves game time on in 1/60 s
// steps, which is what fires delayed calls and wakes routines. The scene case writes its JSON
// files first and names a component type by the string registered here.
EngineConfig bench_config(const std::string& scenes = "") {
    EngineConfig c;
    c.scenes_dir = scenes.empty() ? rs_test::process_dir().str("no-scenes") : scenes;
    c.data_dir = rs_test::process_dir().str("data");
    return c;
}

// Eight classes with a trivial update each.
template <int K>
class Trivial : public Component {
public:
    int n = 0;
    void update() override { n += K; }
    void ping() { ++n; }
};
// The registered name is how a scene file refers to the class, as BM_SceneLoad1000 does with
// BenchTrivial1. Of these classes only this one registers ping, so invoke("ping", ...) needs a
// Trivial<0>.
RS_REFLECT_NAMED(Trivial<0>, "BenchTrivial0") { r.op("ping", &Trivial<0>::ping); }
RS_REFLECT_NAMED(Trivial<1>, "BenchTrivial1") {}
RS_REFLECT_NAMED(Trivial<2>, "BenchTrivial2") {}
RS_REFLECT_NAMED(Trivial<3>, "BenchTrivial3") {}
RS_REFLECT_NAMED(Trivial<4>, "BenchTrivial4") {}
RS_REFLECT_NAMED(Trivial<5>, "BenchTrivial5") {}
RS_REFLECT_NAMED(Trivial<6>, "BenchTrivial6") {}
RS_REFLECT_NAMED(Trivial<7>, "BenchTrivial7") {}

Component* add_trivial(GameObject& go, int k) {
    switch (k) {
        case 0: return go.add_component<Trivial<0>>();
        case 1: return go.add_component<Trivial<1>>();
        case 2: return go.add_component<Trivial<2>>();
        case 3: return go.add_component<Trivial<3>>();
        case 4: return go.add_component<Trivial<4>>();
        case 5: return go.add_component<Trivial<5>>();
        case 6: return go.add_component<Trivial<6>>();
        default: return go.add_component<Trivial<7>>();
    }
}

struct Population {
    std::unique_ptr<Engine> e;
    std::vector<Component*> by_class;  // the same objects, grouped by class
    explicit Population(int n) : e(std::make_unique<Engine>(bench_config())) {
        std::mt19937 rng(3);
        std::vector<std::vector<Component*>> groups(8);
        for (int i = 0; i < n; ++i) {
            // The fixed seed gives the same mix on every run, and the remainder 0 to 7 matches the
            // eight groups and the cases of add_trivial.
            int k = static_cast<int>(rng() % 8);  // classes mixed in creation order
            GameObject& go = e->create_object("o");
            groups[static_cast<size_t>(k)].push_back(add_trivial(go, k));
        }
        for (auto& g : groups) by_class.insert(by_class.end(), g.begin(), g.end());
        e->frame(1.0 / 60);  // starts
    }
};

void BM_FrameDispatch(benchmark::State& state) {
    Population p(static_cast<int>(state.range(0)));
    for (auto _ : state) p.e->frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // kIsRate divides the count by the measured time and kInvert turns that into seconds per
    // behaviour: 10,000 behaviours in a 20 us frame give 2e-9, printed as 2n.
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The reference: a virtual update over the same objects, visited grouped by class.
void BM_VirtualLoopGrouped(benchmark::State& state) {
    Population p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (Component* c : p.by_class) c->update();
        // Makes the compiler treat the counters' new values as observed, so it cannot merge the
        // updates of successive passes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VirtualLoopGrouped)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 100,000 delayed calls scheduled over the next 10 s, then fired by frames; cost per call.
void BM_DelayedCallsScheduleAndFire(benchmark::State& state) {
    Engine e(bench_config());
    auto* c = e.create_object("o").add_component<Trivial<0>>();
    e.frame(1.0 / 60);
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(5);
    std::vector<float> delays(static_cast<size_t>(n));
    for (auto& d : delays) d = static_cast<float>(rng() % 10000) / 1000.f;
    for (auto _ : state) {
        // The same delays serve every iteration, because the loop below drains all calls before
        // the next one. With the longest near 10 s that takes about 600 frames, whose fixed cost
        // is part of ns_per_call.
        for (float d : delays) c->invoke("ping", d);
        while (e.pending_delayed_calls() > 0) e.frame(1.0 / 60);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DelayedCallsScheduleAndFire)->Arg(100000)->Unit(benchmark::kMillisecond);

// A frame in which nothing is due, with N calls pending far ahead: must not grow with N.
void BM_IdleFrameWithPending(benchmark::State& state) {
    Engine e(bench_config());
    auto* c = e.create_object("o").add_component<Trivial<0>>();
    // The first call is due after 1,000,000 s, some 60 million frames away, so none fires while
    // the loop is timed.
    for (int i = 0; i < state.range(0); ++i) c->invoke("ping", 1e6f + static_cast<float>(i));
    e.frame(1.0 / 60);
    for (auto _ : state) e.frame(1.0 / 60);
}
BENCHMARK(BM_IdleFrameWithPending)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

class Waiter : public Component {
public:
    int wakes = 0;
    // Never finishes, so the number of waiting routines stays the same however many frames are
    // run.
    Routine loop(float period) {
        while (true) {
            co_await wait_seconds(period);
            ++wakes;
        }
    }
};
RS_REFLECT_NAMED(Waiter, "BenchWaiter") {}

// 10,000 routines each waiting a game-time period; cost per resume.
void BM_RoutinesWaiting(benchmark::State& state) {
    Engine e(bench_config());
    std::vector<Waiter*> ws;
    for (int i = 0; i < state.range(0); ++i) {
        auto* w = e.create_object("w").add_component<Waiter>();
        // Periods run from 0.05 s to 0.54 s and repeat after 50 routines, so 10,000 routines put
        // 200 on each period and the wake-ups spread over many frames.
        w->start_routine(w->loop(0.05f + static_cast<float>(i % 50) * 0.01f));
        ws.push_back(w);
    }
    // Zero is right only because no frame runs before the timed loop; after a warm-up frame the
    // counters could already have moved.
    long before = 0;
    for (auto _ : state) e.frame(1.0 / 60);
    long wakes = 0;
    for (auto* w : ws) wakes += w->wakes;
    // Dividing the reported time per frame by this gives the cost per resume, with the frame's
    // fixed cost included.
    state.counters["resumes_per_frame"] =
        static_cast<double>(wakes - before) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_RoutinesWaiting)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SceneLoad1000(benchmark::State& state) {
    auto dir = rs_test::process_dir().path() / "scenes";
    std::filesystem::create_directories(dir);
    {
        // Both streams live in this block so that they are closed, and the files complete, before
        // the engine loads them.
        std::ofstream out(dir / "big.json");
        out << R"({"objects": [)";
        for (int i = 0; i < 1000; ++i) {
            if (i) out << ",";
            out << R"({"name": "o)" << i << R"(", "position": [1, 2, 3], "components": [{"type": "BenchTrivial1"}, )"
                << R"({"type": "Text", "fields": {"text": "t"}}]})";
        }
        out << "]}";
        std::ofstream b(dir / "build.json");
        b << R"({"scenes": ["big"]})";
    }
    Engine e(bench_config(dir.string()));
    // From the second iteration on, the load replaces the previous copy, so unloading 1,000
    // objects is part of the figure.
    for (auto _ : state) e.load_now("big");
}
BENCHMARK(BM_SceneLoad1000)->Unit(benchmark::kMillisecond);

}  // namespace

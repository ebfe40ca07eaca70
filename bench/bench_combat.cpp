// Combat costs. A frame of "The City 1" at level index 9 with its 40 traffic cars, ten projectiles
// in flight and a wreck in the air: the game's logic alone (no fixed step in the frame), the same
// frame with one physics step, and that physics step alone. And the demo mission played through
// the scenario runner, as `roboshift run` and as `roboshift demo` play it, reported as how many
// times faster than real time it runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/core/engine.h"
#include "engine/scenario/scenario.h"
#include "game/combat/MoverBullet.h"
#include "game/combat/RocketColisionChecker.h"
#include "game/missions/GlobalScripts.h"
#include "tests/support/private_dir.h"

namespace {

struct BattleScene {
    std::unique_ptr<engine::Engine> e;
    engine::Ref<engine::GameObject> car;    // the one that is wrecked again and again
    engine::Ref<engine::GameObject> wreck;  // root of the current wreck

    BattleScene() {
        engine::EngineConfig c;
        c.scenes_dir = std::string(RS_SOURCE_DIR) + "/scenes";
        c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
        c.data_dir = rs_test::process_dir().str("data");
        engine::Registry::get().reset_statics();
        game::GlobalScripts::CurrLevelIndex = 9;
        e = std::make_unique<engine::Engine>(c);
        e->load_now("The City 1");
        e->frame(1.0 / 60);
        // The countdown would end the mission (and stop time) long before the benchmark ends.
        engine::Registry::get().find_static("TimeController_389.isGamePaused")->set(engine::Value(true));
        engine::GameObject* bullet = e->active_scene()->find_template("Bullet");
        for (int i = 0; i < 10; ++i) {
            const float yaw = 36.f * static_cast<float>(i);
            engine::GameObject& b = engine::instantiate(*bullet, {0, 60, 0}, engine::Quat::euler(0, yaw, 0));
            b.get_component<game::MoverBullet>()->Lifetime = 1000000;  // in flight for the whole run
        }
        car = engine::find_objects_with_tag("TrafficCar").at(0);
        rewreck();
        for (int i = 0; i < 10; ++i) e->frame(1.0 / 60);
        engine::journal().clear();
    }
    // A wreck lives 2 s; a new one replaces it when it is gone.
    void rewreck() {
        car->set_active(true);
        engine::find_with_tag("controls")->get_component<game::RocketColisionChecker>()->show_damgaecar(car);
        for (engine::GameObject* root : e->active_scene()->roots)
            if (root->name == "Wreck") wreck = root;
    }
    template <class F>
    void frames(benchmark::State& state, F before_frame) {
        for (auto _ : state) {
            if (!wreck) {
                state.PauseTiming();
                rewreck();
                state.ResumeTiming();
            }
            before_frame();
            e->frame(1.0 / 60);
        }
        if (e->escaped_errors() != 0) state.SkipWithError("errors escaped from the scene's behaviours");
        state.counters["traffic_cars"] = static_cast<double>(engine::find_objects_with_tag("TrafficCar").size());
    }
};

void BM_City1FrameLogic(benchmark::State& state) {
    BattleScene s;
    s.frames(state, [&] { s.e->time().fixed_accumulator = 0; });  // a 1/60 s frame then holds no step
}
BENCHMARK(BM_City1FrameLogic);

void BM_City1FrameWithPhysicsStep(benchmark::State& state) {
    BattleScene s;
    s.frames(state, [&] { s.e->time().fixed_accumulator = engine::Time::kFixedDelta; });  // one step
}
BENCHMARK(BM_City1FrameWithPhysicsStep);

void BM_City1PhysicsStep(benchmark::State& state) {
    BattleScene s;
    engine::Subsystem* physics = s.e->find_subsystem("physics");
    if (!physics) {
        state.SkipWithError("no physics subsystem");
        return;
    }
    for (auto _ : state) physics->on_fixed_step(engine::Time::kFixedDelta);
}
BENCHMARK(BM_City1PhysicsStep);

// The demo mission as `roboshift run scenarios/demo.scn` plays it (no narrator), and as
// `roboshift demo` does (a narrator, so the runner also follows the journal and the watched
// objects each frame). Times real time: the run's real time as the engine counts it, the length
// of the mission as a player would live it, over the time the run took.
struct Silent : scenario::Narrator {
    void line(double, const std::string&) override {}
};

void demo(benchmark::State& state, scenario::Narrator* narrator) {
    scenario::Options o;
    o.scenes_dir = std::string(RS_SOURCE_DIR) + "/scenes";
    o.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    double played = 0, took = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        scenario::Outcome r = scenario::run_file(std::string(RS_SOURCE_DIR) + "/scenarios/demo.scn", o, narrator);
        took += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        played += r.played;
        if (!r.passed) {
            state.SkipWithError(("the demo failed: " + r.message).c_str());
            return;
        }
    }
    state.counters["mission_seconds"] = played / static_cast<double>(state.iterations());
    state.counters["times_real_time"] = played / took;
}

void BM_DemoMission(benchmark::State& state) { demo(state, nullptr); }
BENCHMARK(BM_DemoMission)->Unit(benchmark::kMillisecond);

void BM_DemoMissionNarrated(benchmark::State& state) {
    Silent narrator;
    demo(state, &narrator);
}
BENCHMARK(BM_DemoMissionNarrated)->Unit(benchmark::kMillisecond);

}  // namespace

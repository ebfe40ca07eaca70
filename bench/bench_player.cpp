// A frame of the gameplay scene with the player cruising in fly mode, stick held: the game's
// logic alone (no fixed step falls in the frame), the same frame with its physics step, and the
// physics step by itself. The same logic frame over the player rig alone (the player's test
// scene) shows the player's own share.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/player/RoboTransformControler.h"
#include "tests/support/private_dir.h"

namespace {

struct FlyingScene {
    std::unique_ptr<engine::Engine> e;

    explicit FlyingScene(const char* scenes = "/scenes", const char* scene = "Task2_389") {
        engine::EngineConfig c;
        c.scenes_dir = std::string(RS_SOURCE_DIR) + scenes;
        c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
        c.data_dir = rs_test::process_dir().str("data");
        e = std::make_unique<engine::Engine>(c);
        e->load_now(scene);
        e->frame(1.0 / 60);
        // The countdown would end the mission (and stop time) long before the benchmark ends.
        engine::Registry::get().find_static("TimeController_389.isGamePaused")->set(engine::Value(true));
        auto* controls = engine::find_with_tag("controls");
        controls->get_component<game::RoboTransformControler>()->onflymode(true);
        run(2.5);  // past the climb: cruising, joystick in lift mode
        engine::find("playerjoystick")->get_component<engine::VirtualJoystick>()->hold(0.3f, 0.5f);
        run(0.5);
        engine::journal().clear();
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) e->frame(1.0 / 60);
    }
};

void logic_frames(benchmark::State& state, FlyingScene& s) {
    for (auto _ : state) {
        s.e->time().fixed_accumulator = 0;  // a 1/60 s frame then holds no 0.02 s fixed step
        s.e->frame(1.0 / 60);
    }
    if (!game::RoboTransformControler::flymode) state.SkipWithError("the player is no longer flying");
    if (s.e->escaped_errors() != 0) state.SkipWithError("errors escaped from the scene's behaviours");
}

void BM_FlyingFrameLogic(benchmark::State& state) {
    FlyingScene s;
    logic_frames(state, s);
}
BENCHMARK(BM_FlyingFrameLogic);

void BM_PlayerRigFlyingFrameLogic(benchmark::State& state) {
    FlyingScene s("/tests/player/scenes", "rig");
    logic_frames(state, s);
}
BENCHMARK(BM_PlayerRigFlyingFrameLogic);

void BM_FlyingFrameWithPhysicsStep(benchmark::State& state) {
    FlyingScene s;
    for (auto _ : state) {
        s.e->time().fixed_accumulator = engine::Time::kFixedDelta;  // exactly one fixed step
        s.e->frame(1.0 / 60);
    }
}
BENCHMARK(BM_FlyingFrameWithPhysicsStep);

void BM_PhysicsStep(benchmark::State& state) {
    FlyingScene s;
    engine::Subsystem* physics = s.e->find_subsystem("physics");
    if (!physics) {
        state.SkipWithError("no physics subsystem");
        return;
    }
    for (auto _ : state) physics->on_fixed_step(engine::Time::kFixedDelta);
}
BENCHMARK(BM_PhysicsStep);

}  // namespace

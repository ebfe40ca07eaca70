// The physics layer's cost: a fixed step of N dynamic boxes resting on a ground, through the
// engine and in a bare Bullet world set up alike (same shapes, solver, damping; nobody sleeps), and
// the delivery of 1,000 contacts that begin in one step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/physics/world.h"
#include "tests/support/private_dir.h"

namespace {

using namespace engine;

// Measures what the engine's physics layer adds to Bullet, and what it costs to report new
// contacts. OurScene and BareScene lay out the same grid of boxes through the helpers here and
// settle it in their constructors, so the step benchmarks time a resting pile-free scene. One
// engine frame of Time::kFixedDelta is compared with one bare step of 0.02 s, so the two lengths
// must stay equal. The contact benchmark skips the solver and calls the world's gather and
// dispatch directly, after making it forget the contacts it knew.
int grid_side(int n) { return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))); }
// Boxes of 1 m, 1.5 m apart, resting on the ground's top at y = 0.
Vec3 grid_position(int i, int side) {
    // Fills row by row: with a side of 32, box 33 is in column 1 of row 1, at (1.5, 0.5, 1.5). The
    // gap of 0.5 m keeps neighbours apart, so boxes touch only the ground.
    return {static_cast<float>(i % side) * 1.5f, 0.5f, static_cast<float>(i / side) * 1.5f};
}
// Leaves a margin around the grid: a side of 32 gives 58 m, which centred on 24 reaches from -5 to
// 53, while the boxes end at 47.
float ground_size(int side) { return side * 1.5f + 10; }

// Bullet's angular damping for the engine's default angular drag of 0.05 (see World::update_damping).
const float kAngularDamping = 1.f - std::pow(1.f / (1.f + 0.05f * 0.02f), 1.f / 0.02f);

EngineConfig bench_config() {
    EngineConfig cfg;
    cfg.data_dir = rs_test::process_dir().str("data");
    cfg.scenes_dir = cfg.data_dir;
    std::filesystem::create_directories(cfg.data_dir);
    return cfg;
}

struct OurScene {
    explicit OurScene(int n) : engine(bench_config()) {
        int side = grid_side(n);
        GameObject& ground = engine.create_object("Ground");
        ground.transform().set_local_position({side * 0.75f, -0.5f, side * 0.75f});
        ground.add_component<BoxCollider>()->size = {ground_size(side), 1, ground_size(side)};
        for (int i = 0; i < n; ++i) {
            GameObject& box = engine.create_object("Box");
            box.transform().set_local_position(grid_position(i, side));
            box.add_component<BoxCollider>();
            // The body is what makes the box dynamic; the ground has only a collider and stays
            // static.
            box.add_component<Rigidbody>();
        }
        // The boxes must be in the Bullet world before the loop below can reach them, and it is
        // this frame that takes them in.
        engine.frame(Time::kFixedDelta);
        auto& objects = physics::detail::World::current()->bullet().getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i)
            if (!objects[i]->isStaticObject()) objects[i]->forceActivationState(DISABLE_DEACTIVATION);
        // With the frame above this makes 51 steps, as many as BareScene runs.
        for (int i = 0; i < 50; ++i) engine.frame(Time::kFixedDelta);
    }
    Engine engine;
};

struct BareScene {
    explicit BareScene(int n)
        : dispatcher(&config),
          world(&dispatcher, &broadphase, &solver, &config),
          box(btVector3(0.5f, 0.5f, 0.5f)),
          ground_shape(btVector3(ground_size(grid_side(n)) / 2, 0.5f, ground_size(grid_side(n)) / 2)) {
        int side = grid_side(n);
        world.setGravity(btVector3(0, -9.81f, 0));
        btTransform gx(btQuaternion::getIdentity(), btVector3(side * 0.75f, -0.5f, side * 0.75f));
        // A mass of 0 makes a Bullet body static.
        ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &ground_shape));
        ground->setWorldTransform(gx);
        world.addRigidBody(ground.get());
        btVector3 inertia;
        // Once is enough, since all boxes share one shape and a mass of 1.
        box.calculateLocalInertia(1, inertia);
        for (int i = 0; i < n; ++i) {
            Vec3 p = grid_position(i, side);
            auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &box, inertia));
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Bullet scales angular velocity by (1 - damping)^dt. The constant is about 0.0487,
            // which over 0.02 s gives a factor of 1 / 1.001, the engine's drag of 0.05 for one
            // step.
            b->setDamping(0, kAngularDamping);
            b->forceActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b.get());
            bodies.push_back(std::move(b));
        }
        // With 0 as the maximum of substeps, Bullet takes exactly one step of the given length and
        // does not interpolate.
        for (int i = 0; i < 51; ++i) world.stepSimulation(0.02f, 0, 0.02f);
    }
    // The world holds plain pointers to the bodies, so they leave it before the unique_ptrs free
    // them.
    ~BareScene() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(ground.get());
    }
    // The order of these members matters: the dispatcher and the world keep pointers to those
    // declared above them, and the bodies, declared last, are destroyed before the shapes they
    // use.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape box;
    btBoxShape ground_shape;
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_StepEngine(benchmark::State& state) {
    OurScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.engine.frame(Time::kFixedDelta);  // exactly one fixed step
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepEngine)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_StepBareBullet(benchmark::State& state) {
    BareScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.world.stepSimulation(0.02f, 0, 0.02f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepBareBullet)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The two side by side, alternating step by step so that both see the same machine; reports the
// layer's overhead in percent.
void BM_StepOverhead(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    OurScene ours(n);
    BareScene bare(n);
    double t_ours = 0, t_bare = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = clock::now();
        ours.engine.frame(Time::kFixedDelta);
        // One reading ends the engine's share and begins Bullet's. The benchmark's own time covers
        // both, so only the counters tell them apart.
        auto t1 = clock::now();
        bare.world.stepSimulation(0.02f, 0, 0.02f);
        auto t2 = clock::now();
        t_ours += std::chrono::duration<double>(t1 - t0).count();
        t_bare += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_us"] = t_ours / static_cast<double>(state.iterations()) * 1e6;
    state.counters["bare_us"] = t_bare / static_cast<double>(state.iterations()) * 1e6;
    // 110 us against 100 us gives 10; a negative figure means the engine's step was the faster.
    state.counters["overhead_pct"] = (t_ours / t_bare - 1) * 100;
}
BENCHMARK(BM_StepOverhead)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Counts what it hears, as a game behaviour would react.
class BenchProbe : public Component {
public:
    int heard = 0;
    void on_trigger_enter(const Collision&) override { ++heard; }
};
RS_REFLECT(BenchProbe) {}

// 1,000 balls inside one trigger, each with a behaviour, as is the trigger: every iteration finds
// the touching pairs, takes all 1,000 as new and tells both sides of each.
void BM_DispatchNewContacts(benchmark::State& state) {
    const int n = 1000;
    Engine engine(bench_config());
    GameObject& zone = engine.create_object("Zone");
    zone.add_component<BoxCollider>()->size = {200, 2, 200};
    zone.get_component<BoxCollider>()->is_trigger = true;
    auto* zone_probe = zone.add_component<BenchProbe>();
    for (int i = 0; i < n; ++i) {
        GameObject& ball = engine.create_object("Ball");
        // 40 columns by 25 rows, 2 m apart: x runs from -40 to 38 and z from -40 to 8, well inside
        // the trigger's 100 m to either side.
        ball.transform().set_local_position({static_cast<float>(i % 40) * 2 - 40, 0, static_cast<float>(i / 40) * 2 - 40});
        ball.add_component<SphereCollider>();
        // Without gravity the balls stay at the trigger's height instead of falling out of it.
        ball.add_component<Rigidbody>()->set_use_gravity(false);
        ball.add_component<BenchProbe>();
    }
    engine.frame(Time::kFixedDelta);
    auto& world = *physics::detail::World::current();
    // The frame above may already have told the probe of contacts, so the check below counts from
    // here.
    int before = zone_probe->heard;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the pairs would be known from the last pass and not be told again. It is
        // kept out of the timing.
        world.forget_contacts();
        state.ResumeTiming();
        world.gather();
        world.dispatch();
    }
    // Each iteration must reach the zone's probe 1,000 times, so 10 iterations must add 10,000.
    // The balls' own counts are not checked.
    if (zone_probe->heard - before != static_cast<int>(state.iterations()) * n) state.SkipWithError("not every contact was told");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DispatchNewContacts)->Unit(benchmark::kMicrosecond);

}  // namespace

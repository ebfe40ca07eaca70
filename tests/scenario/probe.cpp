// A small behaviour for the runner's tests: fields of every kind, operations with and without
// arguments and results, class-level values and operations, a delayed call, and faults on demand.
#include <cstdlib>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/media/media.h"
#include "engine/ui/ui.h"

namespace probe {

enum class Mode { calm, busy };

// State and operations are reached by the names given in RS_REFLECT below, such as Probe.count; a
// member left out there has no name for a scenario to use.
class Probe : public engine::Behaviour {
public:
    int32_t count = 0;
    float speed = 1;
    std::string label = "probe";
    bool flag = false;
    engine::Vec3 offset;
    engine::Color tint = engine::kWhite;
    Mode mode = Mode::calm;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Text> caption;
    std::shared_ptr<engine::AudioClip> beep;
    std::vector<engine::Ref<engine::GameObject>> items;
    std::vector<int32_t> numbers;
    bool fail_in_update = false;
    int32_t updates = 0;
    bool escape_held = false;
    float joy_h = 0;  // the last move event of the joystick "stick"
    // Each kind of contact adds its own power of ten, so one number tells them apart: one
    // collision and two triggers give 21. The digits stay readable up to nine contacts of a kind.
    int32_t contacts = 0;  // collisions, triggers, particle hits and 2D collisions, each counted once
    engine::TextEvent on_report;  // raised by Report

    // One copy exists per thread, so scenarios run on different threads do not see each other's
    // values.
    static thread_local int32_t total;
    static thread_local std::string greeting;

    void awake() override {
        engine::input::on_joystick_move(*this, [this](const engine::input::JoystickEvent& e) {
            if (e.name == "stick") joy_h = e.h;
        });
    }
    void update() override {
        // Counted before the fault is raised, so an update that throws is still included.
        ++updates;
        escape_held = engine::input::key("Escape");
        if (fail_in_update) throw std::runtime_error("update went wrong");
    }

    void on_collision_enter(const engine::Collision&) override { contacts += 1; }
    void on_trigger_enter(const engine::Collision&) override { contacts += 10; }
    void on_particle_collision(engine::GameObject&) override { contacts += 100; }
    void on_collision_enter_2d(const engine::Collision2D&) override { contacts += 1000; }

    // Changes both the object's own count and the total shared by the Probes of this thread, and
    // logs a line that the trace test looks for.
    void Add(int32_t n) {
        count += n;
        total += n;
        engine::log::debugf("added {}", n);
    }
    int32_t Sum(int32_t a, int32_t b) const { return a + b; }
    void Greet() { engine::log::debug(greeting + " from " + game_object().name); }
    void Boom() { throw std::runtime_error("boom"); }
    // The operation is named by a string, so renaming Bump without changing this line would still
    // compile.
    void Later() { invoke("Bump", 1.f); }
    void Bump() {
        ++count;
        engine::log::debug("bumped");
    }
    // Needs an AudioSource on the same object, since the result is used unchecked.
    void PlayBeep() { get_component<engine::AudioSource>()->play_one_shot(beep); }
    void Retitle(std::string text) { caption->text = std::move(text); }
    void Follow(engine::Ref<engine::GameObject> go) { target = go; }
    void LoadSecond() { engine::scene::load("Second"); }
    bool Flagged() const { return flag; }
    void CopyTarget() { engine::instantiate(*target); }
    void SpawnCrate() { engine::instantiate(*engine::engine().active_scene()->find_template("Crate")); }
    int32_t Roll() { return engine::random::range(0, 100); }
    void Animate() {
        // The target must be set and carry an Animator. One parameter of each kind is then
        // written: bool, float, integer and trigger.
        auto* a = target->get_component<engine::Animator>();
        a->set_bool("run", true);
        a->set_float("speed", 1.5f);
        a->set_integer("gear", 2);
        a->set_trigger("jump");
    }
    // Raises SIGABRT, which no catch clause can stop as it could the exception of Boom. The whole
    // process ends, which is how the suite test loses a worker.
    void Crash() { std::abort(); }
    void Report(std::string text) { on_report.invoke(text); }

    static int32_t Twice(int32_t n) { return 2 * n; }
    static void ResetTotal() { total = 0; }
};

thread_local int32_t Probe::total = 0;
thread_local std::string Probe::greeting = "hello";

}  // namespace probe

// Written at global scope with the qualified name, which is why the namespace is closed above and
// opened again below. The names stand in the order of the enumerators.
RS_ENUM_NAMES(probe::Mode, "calm", "busy");

namespace probe {
RS_REFLECT(Probe) {
    r.field("count", &Probe::count);
    r.field("speed", &Probe::speed);
    r.field("label", &Probe::label);
    r.field("flag", &Probe::flag);
    r.field("offset", &Probe::offset);
    r.field("tint", &Probe::tint);
    r.field("mode", &Probe::mode);
    r.field("target", &Probe::target);
    r.field("caption", &Probe::caption);
    r.field("beep", &Probe::beep);
    r.field("items", &Probe::items);
    r.field("numbers", &Probe::numbers);
    r.field("fail_in_update", &Probe::fail_in_update);
    r.field("updates", &Probe::updates);
    r.field("escape_held", &Probe::escape_held);
    r.field("joy_h", &Probe::joy_h);
    r.field("contacts", &Probe::contacts);
    r.field("on_report", &Probe::on_report);
    // Class-level values are given as functions, not addresses, because the variables are
    // thread-local: the address has to be taken on the thread that asks.
    r.static_field("total", [] { return &Probe::total; });
    r.static_field("greeting", [] { return &Probe::greeting; });
    r.op("Add", &Probe::Add);
    r.op("Sum", &Probe::Sum);
    r.op("Greet", &Probe::Greet);
    r.op("Boom", &Probe::Boom);
    r.op("Later", &Probe::Later);
    r.op("Bump", &Probe::Bump);
    r.op("PlayBeep", &Probe::PlayBeep);
    r.op("Retitle", &Probe::Retitle);
    r.op("Follow", &Probe::Follow);
    r.op("LoadSecond", &Probe::LoadSecond);
    r.op("Flagged", &Probe::Flagged);
    r.op("SpawnCrate", &Probe::SpawnCrate);
    r.op("CopyTarget", &Probe::CopyTarget);
    r.op("Roll", &Probe::Roll);
    r.op("Animate", &Probe::Animate);
    r.op("Crash", &Probe::Crash);
    r.op("Report", &Probe::Report);
    r.static_op("Twice", &Probe::Twice);
    r.static_op("ResetTotal", &Probe::ResetTotal);
}
}  // namespace probe

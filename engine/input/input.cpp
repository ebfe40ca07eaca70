/*
 * Holds the key state and joystick subscriptions of one thread and drives the enabled virtual
 * sticks. At the start of a frame the down and up edges are cleared; key presses and releases then
 * fill them again, and once the input is in, each held stick moves its transform and raises a move
 * event. Sticks join and leave the driven list as they are enabled and disabled.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <set>

#include "engine/core/engine.h"

RS_ENUM_NAMES(engine::VerticalMode, "forward", "lift");

namespace engine {
namespace input {
namespace {
struct State {
    // std::less<> lets the queries look up a string_view without building a string.
    std::set<std::string, std::less<>> held, down, up;
    struct Sub {
        Ref<Component> owner;
        std::function<void(const JoystickEvent&)> fn;
        bool end;
    };
    std::vector<Sub> subs;
    std::vector<Ref<VirtualJoystick>> sticks;
    std::vector<Sub> raising;  // the list being raised to, kept for its room
    bool in_raise = false;
};
State& state() {
    thread_local State s;
    return s;
}
void raise(const JoystickEvent& e, bool end) {
    // Handlers may subscribe or leave while this runs: the event goes to the list as it was.
    // The copy is written into a kept list; a handler that raises again copies its own.
    State& st = state();
    std::vector<State::Sub> nested;
    const bool outer = !st.in_raise;
    // Only the outermost raise may use the kept list: a nested one would overwrite the entries,
    // and the very function, that the outer loop is running.
    std::vector<State::Sub>& subs = outer ? st.raising : nested;
    subs.assign(st.subs.begin(), st.subs.end());
    st.in_raise = true;
    for (auto& s : subs) {
        if (s.end != end) continue;
        Component* owner = s.owner.get();
        // An owner that is gone is skipped here; its entry stays in `subs` until the next
        // unsubscribe sweeps it out.
        if (!owner) continue;
        engine().guarded(owner, end ? "joystick move-end handler" : "joystick move handler", [&] { s.fn(e); });
    }
    if (outer) {
        st.in_raise = false;
        // Frees the copied handlers and what they captured, but keeps the vector's capacity for
        // the next event.
        subs.clear();
    }
}
}  // namespace

bool key_down(std::string_view n) { return state().down.count(n) > 0; }
bool key_up(std::string_view n) { return state().up.count(n) > 0; }
bool key(std::string_view n) { return state().held.count(n) > 0; }
void press_key(const std::string& n) {
    // A repeated press of a held key inserts nothing, so it gives no second down edge. A press and
    // release within one frame leave both edges set and the key not held.
    if (state().held.insert(n).second) state().down.insert(n);
}
void release_key(const std::string& n) {
    if (state().held.erase(n)) state().up.insert(n);
}
void begin_frame() {
    state().down.clear();
    state().up.clear();
}
void reset() { state() = State{}; }
void drive_joysticks() {
    // By index: a handler may enable or disable controls while this runs.
    auto& sticks = state().sticks;
    for (size_t i = 0; i < sticks.size(); ++i)
        if (VirtualJoystick* j = sticks[i].get()) engine().guarded(j, "drive", [j] { j->drive(); });
}

void on_joystick_move(Component& owner, std::function<void(const JoystickEvent&)> fn) {
    state().subs.push_back({Ref<Component>(&owner), std::move(fn), false});
}
void on_joystick_end(Component& owner, std::function<void(const JoystickEvent&)> fn) {
    state().subs.push_back({Ref<Component>(&owner), std::move(fn), true});
}
void unsubscribe(Component& owner) {
    auto& s = state().subs;
    // Removes both move and end handlers of this owner, and those of owners that no longer exist.
    s.erase(std::remove_if(s.begin(), s.end(), [&](auto& x) { return x.owner.get() == &owner || !x.owner.get(); }),
            s.end());
}
void raise_joystick_move(const JoystickEvent& e) { raise(e, false); }
void raise_joystick_end(const JoystickEvent& e) { raise(e, true); }
namespace {
// Input's part of the frame: a fresh state for each engine, the frame's edges cleared first thing,
// the virtual joysticks driven once the frame's input is in.
class InputSubsystem final : public Subsystem {
public:
    InputSubsystem() { reset(); }
    void on_frame_begin() override { begin_frame(); }
    void on_input_applied() override { drive_joysticks(); }
};
const SubsystemRegistrar kRegistrar("input", 0, [](Engine&) { return std::make_unique<InputSubsystem>(); });
}  // namespace

}  // namespace input

input::JoystickEvent VirtualJoystick::event() const {
    return {joystick_name, h_, v_, h_ * horizontal_speed, v_ * vertical_speed};
}

void VirtualJoystick::hold(float h, float v) {
    held_ = true;
    h_ = clamp(h, -1.f, 1.f);
    v_ = clamp(v, -1.f, 1.f);
}

void VirtualJoystick::release() {
    // A second release does nothing, so one hold gives at most one end event.
    if (!held_) return;
    held_ = false;
    // The end event keeps the stick's name but carries zero axes. The stick itself is at rest
    // before the handlers run, so one that asks held() gets false and one that calls release()
    // returns at once.
    auto e = event();
    h_ = v_ = 0;
    e.h = e.v = e.value_h = e.value_v = 0;
    input::raise_joystick_end(e);
}

void VirtualJoystick::drive() {
    if (!held_) return;
    float dt = time::delta();
    if (Transform* t = bound.get()) {
        Vec3 dir = vertical_mode == VerticalMode::forward ? t->forward() : Vec3::up();
        // With v_ 0.5, a speed of 5 and a dt of 0.02 the step is 0.05 units. The direction was
        // read before the turn below, so this frame's move follows the old heading.
        t->set_position(t->position() + dir * (v_ * vertical_speed * dt));
        if (h_ != 0) t->rotate({0, h_ * horizontal_speed * dt, 0}, Space::World);
    }
    // Refilling the kept event lets the name reuse its storage. Events go out each frame while
    // held, even with centred axes or no bound transform.
    moving_.name.assign(joystick_name);
    moving_.h = h_;
    moving_.v = v_;
    moving_.value_h = h_ * horizontal_speed;
    moving_.value_v = v_ * vertical_speed;
    input::raise_joystick_move(moving_);
}

void VirtualJoystick::on_enable() { input::state().sticks.push_back(Ref<VirtualJoystick>(this)); }

void VirtualJoystick::on_disable() {
    auto& s = input::state().sticks;
    s.erase(std::remove_if(s.begin(), s.end(), [&](auto& r) { return r.get() == this || !r.get(); }), s.end());
    // Being disabled ends a hold as letting go does, so subscribers still get their end event.
    if (held_) release();
}

RS_REFLECT(VirtualJoystick) {
    r.field("joystick_name", &VirtualJoystick::joystick_name);
    r.field("horizontal_speed", &VirtualJoystick::horizontal_speed);
    r.field("vertical_speed", &VirtualJoystick::vertical_speed);
    r.field("vertical_mode", &VirtualJoystick::vertical_mode);
    r.field("bound", &VirtualJoystick::bound);
}

}  // namespace engine

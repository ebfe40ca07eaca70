// What a person does in the window, turned into engine input: pointer presses on the layout's
// buttons, triggers and joystick pads, keys, and the keyboard's joystick (WASD and the arrows).
// Everything goes through the engine's input queue, so it takes effect in the next frame's input
// phase exactly as a scenario's `click`, `press`, `key` and `joystick` do. With a recorder, each
// action is also written down as that scenario command, with the frames between them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "viewer/layout.h"

namespace viewer {

// The scenario a session becomes: its setup, actions with the frames between them, and checks of
// how things stand at the end.
class Recorder {
public:
    Recorder(int fps, uint64_t seed, const std::string& platform);
    // The scene as loaded before the first frame (`load` runs that frame itself).
    void load(const std::string& scene);
    void frame() { ++frames_; }
    void action(const std::string& line);
    // The whole scenario, ending with `expect` lines for the scene, the player and the mission.
    std::string finish(engine::Engine& e);

private:
    void flush_frames();
    std::string text_;
    std::string last_;  // the last action line since the last `frames`
    int64_t frames_ = 0;
    bool loaded_ = false;
};

// A path a scenario resolves to this object (a name path, else the class's index form), or empty.
std::string scenario_path(engine::Engine& e, engine::GameObject& g, const char* cls);
// A word of a scenario line, quoted when it must be.
std::string quote(const std::string& word);

class Session {
public:
    explicit Session(engine::Engine& e, Recorder* recorder = nullptr) : e_(e), recorder_(recorder) {}

    // The layout last drawn: pointer input is read against it.
    void set_layout(Layout l) { layout_ = std::move(l); }
    const Layout& layout() const { return layout_; }
    // How far the scroll boxes are scrolled; the next layout is built with them.
    const Scrolls& scrolls() const { return scrolls_; }

    // The mouse wheel over (x, y): positive lines move a scroll box's contents down (towards
    // its top), as SDL counts them. Nothing reaches the game.
    void wheel(float x, float y, float lines);

    void pointer_down(float x, float y);
    void pointer_move(float x, float y);
    void pointer_up(float x, float y);
    // Engine key names ("Escape", "LeftArrow", "W", ...). W A S D and the arrows also steer the
    // player's joystick.
    void key(const std::string& name, bool down);

    // One engine frame of real_dt seconds.
    void frame(double real_dt);

private:
    engine::VirtualJoystick* player_joystick() const;
    void steer(engine::VirtualJoystick& j, float h, float v);
    void release_joystick(engine::ObjectId id);
    void keyboard_axes();

    engine::Engine& e_;
    Recorder* recorder_;
    Layout layout_;
    Scrolls scrolls_;
    engine::ObjectId pressed_ = 0;   // the button or trigger under the pointer's press
    engine::ObjectId dragging_ = 0;  // the joystick being dragged
    Box drag_box_;
    std::set<std::string> held_;     // keys held now
    engine::ObjectId key_joystick_ = 0;
    float last_h_ = 0, last_v_ = 0;
};

}  // namespace viewer

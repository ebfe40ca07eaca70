/*
 * Turns mouse, wheel and key events into engine input and, while recording, into lines of a
 * scenario. Pointer events are matched against the last layout; a press is remembered by id and
 * finished on release. Input goes through the engine's queue, and queued widget actions look their
 * target up again by id, since it may be gone when they run. Session::frame runs the engine and
 * then tells the recorder, whose frame count is written before the next action, so pauses between
 * actions are kept. Recorder::finish adds the state at the end as expectations.
 */
#include "viewer/session.h"

#include <algorithm>
#include <cmath>

#include "engine/core/text.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/scenario/paths.h"
#include "engine/ui/ui.h"

namespace viewer {

using engine::GameObject;

// Leaves a plain word alone. An empty word, or one with a blank, tab, quote, backslash or #, is
// put in quotes, with quotes and backslashes escaped: a"b becomes "a\"b".
std::string quote(const std::string& word) {
    bool plain = !word.empty() && word.find_first_of(" \t\"\\#") == std::string::npos;
    if (plain) return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

namespace {

// Compares addresses, so a path that leads to a different object fails just like one that leads
// nowhere, which arrives as an exception.
bool resolves_to(engine::Engine& e, const std::string& path, GameObject& g) {
    try {
        return &scenario::resolve_object(e, path, [](const std::string&) { return nullptr; }) == &g;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Tries the names from the root down, such as Canvas/Menu/Play, then the class and index. Each
// form is resolved before it is returned, so a path that comes back did name g at that moment.
// Empty when neither form does; callers then write a remark or leave the line out.
std::string scenario_path(engine::Engine& e, GameObject& g, const char* cls) {
    std::string path = g.name;
    for (engine::Transform* t = g.transform().parent(); t; t = t->parent()) path = t->game_object().name + "/" + path;
    if (resolves_to(e, path, g)) return path;
    // Names that repeat (btn_Restart in every dialog): the class's index form.
    int index = 0;
    std::string found;
    // Counts the objects that have the class until g turns up: if g is the second one with a
    // Button, the result is %Button[1]. A g without the class leaves found empty.
    e.for_each_object([&](GameObject& o) {
        if (!found.empty() || !o.get_component(cls)) return;
        if (&o == &g) found = "%" + std::string(cls) + "[" + std::to_string(index) + "]";
        ++index;
    });
    if (!found.empty() && resolves_to(e, found, g)) return found;
    return {};
}

// Recorder ----------------------------------------------------------------------------------------

Recorder::Recorder(int fps, uint64_t seed, const std::string& platform) {
    text_ = "# A session recorded by the viewer: what was pressed and held, with the frames between.\n";
    text_ += "fps " + std::to_string(fps) + "\nseed " + std::to_string(seed) + "\nplatform " + platform + "\n";
}

void Recorder::load(const std::string& scene) {
    text_ += "load " + quote(scene) + "\n";
    loaded_ = true;
    frames_ = -1;  // the load command runs the scene's first frame itself
}

// Writes the frames passed since the last action; a count of 0 or -1 writes nothing. Clearing
// last_ keeps a hold that was in force for some frames from being replaced by a later one.
void Recorder::flush_frames() {
    if (frames_ > 0) text_ += "frames " + std::to_string(frames_) + "\n", last_.clear();
    frames_ = 0;
}

void Recorder::action(const std::string& line) {
    // A drag moves the stick many times a frame; only the last hold before a frame counts.
    auto is_hold = [](const std::string& l) { return l.rfind("joystick ", 0) == 0 && l.find(" release") == std::string::npos; };
    // Cutting at the second space from the end drops the two axis values: "joystick pad 0.5 0.2"
    // gives "joystick pad". So a hold replaces only an earlier hold of the same stick.
    if (frames_ == 0 && is_hold(line) && !last_.empty() && is_hold(last_) &&
        last_.substr(0, last_.rfind(' ', last_.rfind(' ') - 1)) == line.substr(0, line.rfind(' ', line.rfind(' ') - 1))) {
        // Takes the previous hold and its newline off the end, which counts on last_ being the
        // last line written.
        text_.resize(text_.size() - last_.size() - 1);
    }
    flush_frames();
    text_ += line + "\n";
    last_ = line;
}

// Adds the expectations to a copy, so the recorded text itself gains only the pending frames.
std::string Recorder::finish(engine::Engine& e) {
    flush_frames();
    std::string out = text_;
    out += "# Where things stand at the end.\n";
    if (engine::Scene* s = e.active_scene()) out += "expect scene " + quote(s->name) + "\n";
    out += "expect timescale == " + engine::to_text(e.time().time_scale) + "\n";
    if (engine::platform::app().quit_requested()) out += "expect quit\n";  // left by the game's exit dialog

    // The class is looked up by name in the registry; when it, its field or a component of it is
    // absent, these expectations are left out.
    const engine::Registry& reg = engine::Registry::get();
    if (const engine::ClassInfo* rtc = reg.find("RoboTransformControler")) {
        engine::Component* comp = nullptr;
        e.for_each_object([&](GameObject& o) {
            if (!comp) comp = o.get_component(rtc->name);
        });
        const engine::FieldInfo* f = rtc->field("current_obj");
        if (comp && f) {
            // The field may refer to a game object or to one of its components; either way form
            // ends up as the game object. A reference that finds nothing leaves it null.
            engine::Value v = f->get(*comp);
            engine::Object* target = v.is<engine::ObjRef>() ? engine::Object::find(v.as<engine::ObjRef>().id) : nullptr;
            auto* form = dynamic_cast<GameObject*>(target);
            if (auto* c = dynamic_cast<engine::Component*>(target)) form = &c->game_object();
            std::string path = form ? scenario_path(e, *form, "Transform") : std::string();
            if (!path.empty()) {
                out += "expect field %RoboTransformControler RoboTransformControler.current_obj == " + quote(path) + "\n";
                engine::Vec3 p = form->transform().position();
                out += "expect position " + quote(path) + " " + engine::to_text(p.x) + " " + engine::to_text(p.y) + " " +
                       engine::to_text(p.z) + " 0.01\n";
            }
        }
    }
    // Classes that are not registered are skipped.
    for (const char* cls : {"RoboTransformControler", "GlobalScripts", "TimeController_389", "startmission_389"}) {
        const engine::ClassInfo* ci = reg.find(cls);
        if (!ci) continue;
        for (const engine::StaticFieldInfo& s : ci->statics) {
            // Only bool, int32, float and string values are written; statics of other types are
            // passed over.
            engine::Value v = s.get();
            std::string text;
            if (v.is<bool>()) text = v.as<bool>() ? "true" : "false";
            else if (v.is<int32_t>()) text = std::to_string(v.as<int32_t>());
            else if (v.is<float>()) text = engine::to_text(v.as<float>());
            else if (v.is<std::string>()) text = quote(v.as<std::string>());
            else continue;
            // A static whose name already has a dot is taken as complete; otherwise the class name
            // goes in front.
            std::string name = s.name.find('.') == std::string::npos ? ci->name + "." + s.name : s.name;
            out += "expect static " + name + " == " + (text.empty() ? "\"\"" : text) + "\n";
        }
    }
    return out;
}

// Session -----------------------------------------------------------------------------------------

void Session::wheel(float x, float y, float lines) {
    // Only boxes whose contents overflow are returned, so the upper limit of the clamp below is
    // above 0.
    const UiItem* box = layout_.scroll_box(x, y);
    if (!box) return;
    // Three lines of text a notch, from where the box was last drawn.
    float step = 3 * 0.55f * layout_.unit * 1.35f;
    // Positive lines move towards the top. With a unit of 20 a notch is 44.55 pixels. Only the
    // offset is stored here; the box moves when a layout is next made with it.
    scrolls_[box->object] = std::clamp(box->scroll - lines * step, 0.f, box->content - box->box.h);
}

// A panel on top is what hit returns, and it matches no case below, so it swallows the press.
// Joysticks and triggers act at once; a button is only remembered, because its click is decided in
// pointer_up.
void Session::pointer_down(float x, float y) {
    const UiItem* it = layout_.hit(x, y);
    if (!it) return;
    if (it->kind == UiItem::Joystick) {
        auto* g = dynamic_cast<GameObject*>(engine::Object::find(it->object));
        auto* j = g ? g->get_component<engine::VirtualJoystick>() : nullptr;
        if (!j) return;
        // Here the component's id is kept, whereas pressed_ holds the game object's. The box is
        // copied so that the drag does not depend on the layout staying as it is.
        dragging_ = j->id();
        drag_box_ = it->box;
        // The stick leans towards the point at once, without waiting for the mouse to move.
        pointer_move(x, y);
        return;
    }
    if (it->kind == UiItem::Trigger) {
        auto* g = dynamic_cast<GameObject*>(engine::Object::find(it->object));
        auto* t = g ? g->get_component<engine::PointerTrigger>() : nullptr;
        if (!t) return;
        pressed_ = it->object;
        engine::ObjectId id = t->id();
        e_.queue_input([id] {
            if (auto* p = dynamic_cast<engine::PointerTrigger*>(engine::Object::find(id))) p->press();
        });
        if (recorder_) {
            std::string path = scenario_path(e_, *g, "PointerTrigger");
            // Without a path the press is still noted, but as a remark line, since no command
            // could name the object.
            recorder_->action(path.empty() ? "# press on " + g->name + " (no path names it)" : "press " + quote(path));
        }
        return;
    }
    if (it->kind == UiItem::Button) pressed_ = it->object;
}

void Session::pointer_move(float x, float y) {
    if (!dragging_) return;
    // A joystick destroyed during the drag ends it here.
    auto* j = dynamic_cast<engine::VirtualJoystick*>(engine::Object::find(dragging_));
    if (!j) {
        dragging_ = 0;
        return;
    }
    float r = drag_box_.w / 2;
    // Offsets are measured in pad radii, up being positive: on a pad 200 wide, 50 pixels right of
    // the centre gives h = 0.5.
    float h = (x - drag_box_.cx()) / r, v = (drag_box_.cy() - y) / r;
    float len = std::sqrt(h * h + v * v);
    // Beyond the rim only the direction counts: (3, 4) has length 5 and becomes (0.6, 0.8).
    if (len > 1) h /= len, v /= len;
    steer(*j, h, v);
}

void Session::pointer_up(float x, float y) {
    // A drag ends wherever the pointer is, and nothing is clicked by it.
    if (dragging_) {
        release_joystick(dragging_);
        dragging_ = 0;
        return;
    }
    engine::ObjectId pressed = pressed_;
    // Cleared before the checks, so an early return below leaves no press behind.
    pressed_ = 0;
    if (!pressed) return;
    auto* g = dynamic_cast<GameObject*>(engine::Object::find(pressed));
    if (!g) return;
    // Unlike a button, a trigger is released even when the pointer has left it, so that it does
    // not stay down.
    if (auto* t = g->get_component<engine::PointerTrigger>()) {
        engine::ObjectId id = t->id();
        e_.queue_input([id] {
            if (auto* p = dynamic_cast<engine::PointerTrigger*>(engine::Object::find(id))) p->release();
        });
        if (recorder_) {
            std::string path = scenario_path(e_, *g, "PointerTrigger");
            recorder_->action(path.empty() ? "# release on " + g->name + " (no path names it)" : "release " + quote(path));
        }
        return;
    }
    // A button clicks when the press is released over it, and only when it can be clicked now.
    const UiItem* over = layout_.hit(x, y);
    auto* b = g->get_component<engine::Button>();
    if (!b || !over || over->object != pressed || !b->can_click()) return;
    engine::ObjectId id = b->id();
    e_.queue_input([id] {
        // Asked again when the queue runs, since the button may have gone or become unclickable
        // since the mouse was released.
        auto* btn = dynamic_cast<engine::Button*>(engine::Object::find(id));
        if (btn && btn->can_click()) btn->click();
    });
    if (recorder_) {
        std::string path = scenario_path(e_, *g, "Button");
        recorder_->action(path.empty() ? "# click on " + g->name + " (no path names it)" : "click " + quote(path));
    }
}

// Picks the stick for the keyboard: the one called playerjoystick if there is one, else the first
// found. Inactive objects and disabled sticks do not count; null when none is left.
engine::VirtualJoystick* Session::player_joystick() const {
    engine::VirtualJoystick* first = nullptr;
    engine::VirtualJoystick* named = nullptr;
    e_.for_each_object([&](GameObject& g) {
        if (named || !g.active_in_hierarchy()) return;
        for (auto* j : g.get_components<engine::VirtualJoystick>()) {
            if (!j->enabled()) continue;
            if (!first) first = j;
            if (j->joystick_name == "playerjoystick" && !named) named = j;
        }
    });
    return named ? named : first;
}

// Shared by mouse and keyboard, so both are queued and recorded alike. The values are captured
// now, and a stick gone by then is skipped.
void Session::steer(engine::VirtualJoystick& j, float h, float v) {
    engine::ObjectId id = j.id();
    e_.queue_input([id, h, v] {
        if (auto* js = dynamic_cast<engine::VirtualJoystick*>(engine::Object::find(id))) js->hold(h, v);
    });
    if (recorder_)
        recorder_->action("joystick " + quote(j.joystick_name) + " " + engine::to_text(h) + " " + engine::to_text(v));
}

void Session::release_joystick(engine::ObjectId id) {
    auto* j = dynamic_cast<engine::VirtualJoystick*>(engine::Object::find(id));
    if (!j) return;
    e_.queue_input([id] {
        if (auto* js = dynamic_cast<engine::VirtualJoystick*>(engine::Object::find(id))) js->release();
    });
    if (recorder_) recorder_->action("joystick " + quote(j->joystick_name) + " release");
}

// Two keys for one direction count once, and opposite keys cancel: A with D gives h = 0.
void Session::keyboard_axes() {
    auto held = [&](const char* a, const char* b) { return held_.count(a) || held_.count(b); };
    float h = (held("D", "RightArrow") ? 1.f : 0.f) - (held("A", "LeftArrow") ? 1.f : 0.f);
    float v = (held("W", "UpArrow") ? 1.f : 0.f) - (held("S", "DownArrow") ? 1.f : 0.f);
    // Only a change of direction is passed on, so a held key adds no further input or recorded
    // lines.
    if (h == last_h_ && v == last_v_) return;
    last_h_ = h, last_v_ = v;
    if (h == 0 && v == 0) {
        // All directions are up or cancel out, so the stick is let go and the next key chooses one
        // afresh.
        if (key_joystick_) release_joystick(key_joystick_);
        key_joystick_ = 0;
        return;
    }
    // A stick already steered by keys is kept until it is released, so the release reaches the
    // same one that was held.
    engine::VirtualJoystick* j = key_joystick_ ? dynamic_cast<engine::VirtualJoystick*>(engine::Object::find(key_joystick_))
                                               : player_joystick();
    if (!j) return;
    key_joystick_ = j->id();
    steer(*j, h, v);
}

void Session::key(const std::string& name, bool down) {
    // held_ is both the filter and what keyboard_axes reads, so it has to be updated before that
    // call.
    if (down ? !held_.insert(name).second : held_.erase(name) == 0) return;  // key repeat, or a stray up
    // The name is copied into the queued function, which may run after this call has returned.
    e_.queue_input([down, name] { down ? engine::input::press_key(name) : engine::input::release_key(name); });
    if (recorder_) recorder_->action(std::string("key ") + (down ? "down " : "up ") + quote(name));
    keyboard_axes();
}

void Session::frame(double real_dt) {
    // Input queued so far was recorded before this frame is counted, which keeps actions and
    // frames in order in the recording.
    e_.frame(real_dt);
    if (recorder_) recorder_->frame();
    // A joystick that went away (a scene change) leaves nothing held behind.
    if (key_joystick_ && !engine::Object::find(key_joystick_)) key_joystick_ = 0, last_h_ = last_v_ = 0;
    // Ids are checked after the engine's frame, since that is when objects may have gone.
    if (dragging_ && !engine::Object::find(dragging_)) dragging_ = 0;
}

}  // namespace viewer

// Acting: input for the next frame (click, press, release, key, joystick) and changes made at
// once between frames (calls, fields, poses, activation, objects, contacts).
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scenario/commands.h"
#include "engine/ui/ui.h"

namespace scenario {

namespace {

bool member_like(const std::string& w) { return is_member(w, false); }

// Which form of call the words are: true for `Class.operation ARG...`.
bool is_static_form(const std::vector<std::string>& w, size_t count) {
    // A first word that is not shaped like Class.operation can only be the path of an object.
    if (!member_like(w[0])) return false;
    // With no second Class.operation the first word has to be the operation itself: in `Game.add
    // 3` the 3 is an argument.
    if (count < 2 || !member_like(w[1])) return true;
    // Both could be Class.operation: the first is a class-level call if such an operation exists.
    Member m = split_member(w[0]);
    // An unknown class or operation leaves op null, which answers false, so the first word is then
    // taken as a path.
    const engine::ClassInfo* ci = engine::Registry::get().find(m.cls);
    const engine::OpInfo* op = ci ? ci->op(m.name) : nullptr;
    return op && op->is_static;
}

}  // namespace

// Checks the shape of the words and nothing more; whether the class and operation exist and the
// arguments fit comes out in call_operation. A Class.operation in first place ends the check,
// because what follows may be arguments or, if the first word is really a path, the operation.
void check_call_words(const std::vector<std::string>& w) {
    if (w.empty()) throw ParseError("", "expected [PATH] Class.operation [ARG...]");
    if (member_like(w[0])) return;
    check_word("path", w[0]);
    if (w.size() < 2) throw ParseError("", "expected Class.operation after the path");
    if (!member_like(w[1])) throw ParseError(w[1], "expected Class.operation");
}

// Resolves the words in steps: the form of call, the component, the operation, then the arguments,
// and invokes last, so a wrong name or argument fails before anything has run. `count` lets
// `expect call` keep its trailing OP VALUE out of the arguments.
engine::Value call_operation(Runner& r, const Command& c, size_t count) {
    bool is_static = is_static_form(c.args, count);
    size_t name_at = is_static ? 0 : 1;
    Member m = split_member(c.args[name_at]);
    const engine::ClassInfo& ci = class_named(m.cls);
    engine::Component* self = nullptr;
    if (!is_static) self = &component_on(r.object(r.word(c, 0)), m.cls);
    // The class named in the words picks the component; the operation is then looked up on the
    // class the component itself reports.
    const engine::ClassInfo& own = self ? self->class_info() : ci;
    size_t given_args = count - name_at - 1;
    // An overloaded operation is chosen by the number of arguments given.
    const engine::OpInfo* op = own.op(m.name, given_args);
    // Falls back to the name alone, so that a wrong number of arguments gets the "takes N
    // argument(s)" message below and not "has no operation".
    if (!op) op = own.op(m.name);
    if (!op) throw Failure(own.name + " has no operation \"" + m.name + "\"" + near_op(own, m.name));
    if (is_static && !op->is_static) throw Failure(c.args[name_at] + " is not a class-level operation: name an object first");
    // For `hero Player.hit 5` count is 3 and name_at is 1, which leaves 1 argument.
    size_t given = count - name_at - 1;
    if (given != op->params.size())
        throw Failure(c.args[name_at] + " takes " + std::to_string(op->params.size()) + " argument(s), got " +
                      std::to_string(given));
    std::vector<engine::Value> args;
    Context ctx = r.context();
    for (size_t i = 0; i < given; ++i) {
        // A conversion failure is thrown again with the operation and the argument's position,
        // counted from 1, in front.
        try {
            args.push_back(convert(r.word(c, name_at + 1 + i), op->params[i], ctx));
        } catch (const Failure& f) {
            throw Failure(c.args[name_at] + " argument " + std::to_string(i + 1) + ": " + f.what());
        }
    }
    engine::Value result;
    std::string member = is_static ? own.name + "." + op->name : op->name;
    // An operation reached through an object may still be class-level, and then gets a null self.
    // The lambda fills `result` by reference, and check_errors runs before the result is handed
    // out, so a call that went wrong is not judged by its value.
    r.eng().guarded(op->is_static ? nullptr : self, member, [&] { result = op->invoke(op->is_static ? nullptr : self, args); });
    r.check_errors();
    return result;
}

namespace {

// The cast is unchecked: it relies on component_on answering a component that really is an
// engine::Button when asked for "Button".
engine::Button& button(Runner& r, const std::string& path) {
    engine::Component& c = component_on(r.object(path), "Button");
    return static_cast<engine::Button&>(c);
}

// Fails at once if the button cannot be clicked now, naming the reasons; otherwise the click waits
// in the input queue.
void exec_click(Runner& r, const Command& c) {
    std::string path = r.word(c, 0);
    engine::Button& b = button(r, path);
    if (!b.can_click()) {
        engine::GameObject& go = b.game_object();
        std::vector<std::string> why;
        // The parent is mentioned only if the object itself is active, since an inactive object is
        // reason enough.
        if (!go.active_self()) why.push_back("it is inactive");
        else if (!go.active_in_hierarchy()) why.push_back("a parent of it is inactive");
        if (!b.enabled()) why.push_back("its Button is disabled");
        if (!b.interactable) why.push_back("its Button is not interactable");
        std::string all;
        for (auto& w : why) all += (all.empty() ? "" : " and ") + w;
        throw Failure("cannot click " + path + ": " + all);
    }
    // The id is captured and not the reference, because the button may be destroyed before the
    // queued input runs. can_click is asked again at that point, as input queued earlier may have
    // changed the answer; the click is then skipped without a failure.
    engine::ObjectId id = b.id();
    r.eng().queue_input([id] {
        auto* btn = dynamic_cast<engine::Button*>(engine::Object::find(id));
        if (btn && btn->can_click()) btn->click();
    });
}

// Press and release differ only in `down`. As with a click, the trigger is found again by id when
// the input runs, and one that is gone by then is ignored.
void exec_pointer(Runner& r, const Command& c, bool down) {
    engine::Component& t = component_on(r.object(r.word(c, 0)), "PointerTrigger");
    engine::ObjectId id = t.id();
    r.eng().queue_input([id, down] {
        if (auto* p = dynamic_cast<engine::PointerTrigger*>(engine::Object::find(id))) down ? p->press() : p->release();
    });
}

void exec_key(Runner& r, const Command& c) {
    bool down = c.args[0] == "down";
    std::string name = r.word(c, 1);
    // `name` is copied into the lambda because this function has returned by the time the input
    // runs. The narration below is written now, when the key is queued.
    r.eng().queue_input([down, name] { down ? engine::input::press_key(name) : engine::input::release_key(name); });
    r.narrate("Key " + name + (down ? " pressed" : " released"));
}

// Searches by the joystick_name field, not by object path. The first match in visiting order wins;
// the walk cannot be stopped early, so later objects return at once.
engine::VirtualJoystick& joystick_named(Runner& r, const std::string& name) {
    engine::VirtualJoystick* found = nullptr;
    r.eng().for_each_object([&](engine::GameObject& g) {
        if (found) return;
        for (auto* j : g.get_components<engine::VirtualJoystick>())
            if (j->joystick_name == name) {
                found = j;
                return;
            }
    });
    if (!found) throw Failure("no VirtualJoystick named \"" + name + "\"");
    return *found;
}

// Two words must be NAME release and three must be NAME H V. With more than three the error points
// at the fourth, the first one too many.
void check_joystick(const std::vector<std::string>& a) {
    if (a.size() == 2 && a[1] == "release") return;
    if (a.size() == 2) throw ParseError(a[1], "expected H V or release");
    if (a.size() != 3) throw ParseError(a.size() > 3 ? a[3] : "", "expected joystick NAME H V or joystick NAME release");
    check_word("num", a[1]);
    check_word("num", a[2]);
}

void exec_joystick(Runner& r, const Command& c) {
    engine::VirtualJoystick& j = joystick_named(r, r.word(c, 0));
    engine::ObjectId id = j.id();
    // The parse check lets through two or three words, so the number of words alone tells a
    // release from a hold.
    bool release = c.args.size() == 2;
    float h = release ? 0 : number_word(r.word(c, 1));
    float v = release ? 0 : number_word(r.word(c, 2));
    // The numbers are parsed before queueing, so a bad one fails this command and not the later
    // frame.
    r.eng().queue_input([id, release, h, v] {
        auto* js = dynamic_cast<engine::VirtualJoystick*>(engine::Object::find(id));
        if (!js) return;
        if (release)
            js->release();
        else
            js->hold(h, v);
    });
}

// Raises the event immediately, unlike `joystick`, which goes through the input queue and needs a
// VirtualJoystick to exist.
void exec_joystick_event(Runner& r, const Command& c) {
    r.eng();
    float h = number_word(r.word(c, 2)), v = number_word(r.word(c, 3));
    // No control stands behind it, so no speeds: the values are the axes.
    engine::input::JoystickEvent e{r.word(c, 0), h, v, h, v};
    if (c.args[1] == "move")
        engine::input::raise_joystick_move(e);
    else
        engine::input::raise_joystick_end(e);
}

void exec_call(Runner& r, const Command& c) { call_operation(r, c, c.args.size()); }

void exec_set(Runner& r, const Command& c) {
    Member m = split_member(c.args[1]);
    engine::Component& comp = component_on(r.object(r.word(c, 0)), m.cls);
    const engine::FieldInfo& f = field_of(comp.class_info(), m.name);
    // With an index the word is converted to the element type, so `set hero Bag.slots[2] 7` reads
    // 7 as one slot and not as the whole list.
    const engine::TypeDesc& type = m.index >= 0 && f.type.elem ? *f.type.elem : f.type;
    write_field(comp, f, m.index, convert(r.word(c, 2), type, r.context()));
}

// Reads three words in a row starting at `from`, so the command's pattern must guarantee that from
// + 2 exists.
engine::Vec3 vec3_words(Runner& r, const Command& c, size_t from) {
    return {number_word(r.word(c, from)), number_word(r.word(c, from + 1)), number_word(r.word(c, from + 2))};
}

void exec_move(Runner& r, const Command& c) { r.object(r.word(c, 0)).transform().set_position(vec3_words(r, c, 1)); }
void exec_rotate(Runner& r, const Command& c) {
    r.object(r.word(c, 0)).transform().set_euler_angles(vec3_words(r, c, 1));
}
void exec_activate(Runner& r, const Command& c) { r.object(r.word(c, 0)).set_active(true); }
void exec_deactivate(Runner& r, const Command& c) { r.object(r.word(c, 0)).set_active(false); }
// The path goes through r.word, while the class name is used exactly as written; `disable` and
// `add` do the same.
void exec_enable(Runner& r, const Command& c) { component_on(r.object(r.word(c, 0)), c.args[1]).set_enabled(true); }
void exec_disable(Runner& r, const Command& c) { component_on(r.object(r.word(c, 0)), c.args[1]).set_enabled(false); }

void exec_spawn(Runner& r, const Command& c) {
    // The parent is resolved before the object is created, so a bad path leaves nothing behind.
    // Without a second word the parent is null.
    engine::Transform* parent = c.args.size() > 1 ? &r.object(r.word(c, 1)).transform() : nullptr;
    r.eng().create_object(r.word(c, 0), parent);
}

void exec_add(Runner& r, const Command& c) {
    engine::GameObject& go = r.object(r.word(c, 0));
    const engine::ClassInfo& ci = class_named(c.args[1]);
    // Checked before add_component, because a class without a create function cannot be
    // instantiated.
    if (!ci.create) throw Failure(ci.name + " cannot be added to an object");
    go.add_component(ci);
}

void exec_destroy(Runner& r, const Command& c) { r.eng().destroy(r.object(r.word(c, 0))); }
void exec_tag(Runner& r, const Command& c) { r.object(r.word(c, 0)).tag = r.word(c, 1); }

// Through the physics' own dispatch, so bodies' objects hear of the contact as they would.
void exec_contact(Runner& r, const Command& c, const char* kind) {
    // Both objects are resolved first, so a bad second path fails before any contact is sent.
    engine::GameObject& a = r.object(r.word(c, 0));
    engine::GameObject& b = r.object(r.word(c, 1));
    std::string k = kind;
    // The last branch takes whatever kind is left over: a new kind added to the table without a
    // branch here would arrive as a 2D collision.
    if (k == "collide") engine::physics::inject_collision(a, b);
    else if (k == "trigger") engine::physics::inject_trigger(a, b);
    else if (k == "particle") engine::physics::inject_particle(a, b);
    else engine::physics::inject_collision_2d(a, b);
}

}  // namespace

// A row holds the command's name, the pattern of its words, the function that runs it and, where
// the pattern says too little (`call`, `joystick`), a parse check of its own. The functions index
// c.args on the strength of these patterns, so change the two together.
void add_acting_commands(std::vector<CommandForm>& t) {
    t.push_back({"click", "path", exec_click, nullptr});
    // The lambda supplies the extra `down` argument that the common signature has no room for; the
    // contact commands do the same with their kind.
    t.push_back({"press", "path", [](Runner& r, const Command& c) { exec_pointer(r, c, true); }, nullptr});
    t.push_back({"release", "path", [](Runner& r, const Command& c) { exec_pointer(r, c, false); }, nullptr});
    t.push_back({"call", "...", exec_call, check_call_words});
    t.push_back({"key", "down|up word", exec_key, nullptr});
    t.push_back({"joystick", "word ...", exec_joystick, check_joystick});
    t.push_back({"joystick-event", "word move|end num num", exec_joystick_event, nullptr});
    t.push_back({"set", "path member word", exec_set, nullptr});
    t.push_back({"move", "path num num num", exec_move, nullptr});
    t.push_back({"rotate", "path num num num", exec_rotate, nullptr});
    t.push_back({"activate", "path", exec_activate, nullptr});
    t.push_back({"deactivate", "path", exec_deactivate, nullptr});
    t.push_back({"enable", "path class", exec_enable, nullptr});
    t.push_back({"disable", "path class", exec_disable, nullptr});
    t.push_back({"spawn", "word ?path", exec_spawn, nullptr});
    t.push_back({"add", "path class", exec_add, nullptr});
    t.push_back({"destroy", "path", exec_destroy, nullptr});
    t.push_back({"tag", "path word", exec_tag, nullptr});
    t.push_back({"collide", "path path", [](Runner& r, const Command& c) { exec_contact(r, c, "collide"); }, nullptr});
    t.push_back({"trigger", "path path", [](Runner& r, const Command& c) { exec_contact(r, c, "trigger"); }, nullptr});
    t.push_back({"particle", "path path", [](Runner& r, const Command& c) { exec_contact(r, c, "particle"); }, nullptr});
    t.push_back(
        {"collide-2d", "path path", [](Runner& r, const Command& c) { exec_contact(r, c, "collide-2d"); }, nullptr});
}

}  // namespace scenario

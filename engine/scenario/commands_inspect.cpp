// Looking without checking: `print`, `print-tree`, and `wait-until`, which runs frames until an
// expectation holds.
#include <cmath>

#include "engine/core/text.h"
#include "engine/scenario/commands.h"

namespace scenario {
namespace {

// One component as "Class field=value ...", each field shown as a scenario would write it.
std::string component_line(const engine::Component& c) {
    // The name is followed by " (disabled)" when it applies, then by one " name=value" for each
    // field the loop keeps. `enabled` is skipped because that suffix already tells it, and event
    // fields are skipped whatever they hold.
    std::string out = c.class_name();
    if (!c.enabled()) out += " (disabled)";
    for (const engine::FieldInfo& f : c.class_info().fields) {
        if (f.name == "enabled" || f.event) continue;
        std::string v;
        try {
            // A getter or formatter that throws costs just its own field: the message stands in
            // parentheses where the value would, and the loop goes on.
            v = show(f.get(c), &f.type);
        } catch (const std::exception& e) {
            v = std::string("(") + e.what() + ")";
        }
        out += " " + f.name + "=" + v;
    }
    return out;
}

std::string object_line(const engine::GameObject& go) {
    std::string out = go.name;
    if (!go.tag.empty() && go.tag != "Untagged") out += " #" + go.tag.str();
    // The object's own switch is tested first, so an inactive object under an inactive parent
    // reads "(inactive)", and "(hidden by a parent)" means that its own switch is on.
    if (!go.active_self()) out += " (inactive)";
    else if (!go.active_in_hierarchy()) out += " (hidden by a parent)";
    if (go.is_template()) out += " (template)";
    std::string classes;
    // Component 0 is left out here and in exec_print, which shows position, rotation and scale
    // from go.transform() instead.
    for (size_t i = 1; i < go.components().size(); ++i)
        classes += (classes.empty() ? "" : ", ") + go.components()[i]->class_name();
    if (!classes.empty()) out += ": " + classes;
    return out;
}

void tree(Runner& r, const engine::GameObject& go, const std::string& indent) {
    r.print(indent + object_line(go));
    for (const engine::Transform* t : go.transform().children()) tree(r, t->game_object(), indent + "  ");
}

void exec_print(Runner& r, const Command& c) {
    std::string path = r.word(c, 0);
    engine::GameObject& go = r.object(path);
    if (c.args.size() > 1) {
        Member m = split_member(c.args[1]);
        engine::Component& comp = component_on(go, m.cls);
        engine::TypeDesc type;
        // read_field also fills `type`, which show needs to write the value as that type is
        // written.
        engine::Value v = read_field(comp, field_of(comp.class_info(), m.name), m.index, &type);
        r.print(path + " " + c.args[1] + " = " + show(v, &type));
        return;
    }
    r.print(path + ": " + object_line(go));
    const engine::Transform& t = go.transform();
    r.print("  position=" + show(engine::Value(t.position())) + " rotation=" + show(engine::Value(t.euler_angles())) +
            " scale=" + show(engine::Value(t.local_scale())));
    for (size_t i = 1; i < go.components().size(); ++i) r.print("  " + component_line(*go.components()[i]));
}

void exec_print_tree(Runner& r, const Command& c) {
    if (!c.args.empty()) {
        tree(r, r.object(r.word(c, 0)), "");
        return;
    }
    engine::Engine& e = r.eng();
    std::vector<engine::GameObject*> roots = e.roots();
    if (roots.empty()) r.print("(no scene objects)");
    for (engine::GameObject* go : roots) tree(r, *go, "");
}

// `wait-until EXPECTATION [Ns]`: the words of an `expect` command (the word `expect` may be left
// out) and a time limit written with its unit.
struct WaitUntil {
    std::vector<std::string> words;
    double seconds = 5;
};

// Accepts a number followed by `s`, so "2.5s" gives 2.5, while a lone "s" is too short. The
// negated comparison refuses NaN along with negative numbers. `seconds` is written on success
// alone, so a refused word leaves the caller's default of 5.
bool is_limit(const std::string& w, double& seconds) {
    if (w.size() < 2 || w.back() != 's') return false;
    float f;
    if (!engine::parse_float(std::string_view(w).substr(0, w.size() - 1), f) || !(f >= 0) || f > 1e6f) return false;
    seconds = f;
    return true;
}

WaitUntil wait_until_words(const std::vector<std::string>& args) {
    WaitUntil w;
    w.words = args;
    // The last word alone can be the limit. It has to go before `expect` is put in front, so that
    // the expectation is parsed without it.
    if (!w.words.empty() && is_limit(w.words.back(), w.seconds)) w.words.pop_back();
    if (w.words.empty() || w.words[0] != "expect") w.words.insert(w.words.begin(), "expect");
    return w;
}

void check_wait_until(const std::vector<std::string>& args) {
    WaitUntil w = wait_until_words(args);
    // With `expect` in front, one word means that nothing was asked for, as in `wait-until 5s`.
    if (w.words.size() < 2) throw ParseError("", "wait-until needs an expectation, as `expect` takes it");
    // The words start with `expect`, so only an expectation can match.
    parse_command(w.words, 0);
}

void exec_wait_until(Runner& r, const Command& c) {
    WaitUntil w = wait_until_words(c.args);
    Command inner = parse_command(w.words, c.line);
    // Rounded to whole frames: 2 s at 60 frames per second gives a limit of 120.
    const int64_t limit = static_cast<int64_t>(std::llround(w.seconds * r.fps()));
    std::string last;
    for (int64_t frame = 0;; ++frame) {
        try {
            inner.form->exec(r, inner);
            return;
        } catch (const LimitReached&) {
            // LimitReached leaves at once instead of being kept as an unmet expectation and tried
            // again.
            throw;
        } catch (const Failure& f) {
            last = f.what();
        }
        // Tested after the attempt, so the expectation is also tried on the state the last frame
        // left: a limit of 120 allows 121 attempts, and a limit of 0 one attempt with no frame
        // run.
        if (frame >= limit) break;
        r.frames(1);
    }
    std::string what;
    for (size_t i = 1; i < w.words.size(); ++i) what += (i > 1 ? " " : "") + w.words[i];
    throw Failure("wait-until " + what + ": not within " + engine::to_text(w.seconds) + " s; last: " + last);
}

}  // namespace

void add_inspecting_commands(std::vector<CommandForm>& t) {
    t.push_back({"print", "path ?member", exec_print, nullptr});
    t.push_back({"print-tree", "?path", exec_print_tree, nullptr});
    t.push_back({"wait-until", "...", exec_wait_until, check_wait_until});
}

}  // namespace scenario

// Setup and time: configuration, scene loads, frames and waits, the journal mark, presets,
// remembered values, and the demo's narration.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "engine/core/random.h"
#include "engine/core/scene_loader.h"
#include "engine/core/text.h"
#include "engine/scenario/commands.h"
#include "engine/scenario/services.h"

namespace scenario {
namespace {

float num(const std::string& w) { return number_word(w); }
int32_t whole(const std::string& w) { return whole_word(w); }

// The check for `fps`, so exec_fps passes its number on without testing the range again.
void positive_fps(const std::vector<std::string>& a) {
    if (whole(a[0]) < 1 || whole(a[0]) > 10000) throw ParseError(a[0], "expected frames per second from 1 to 10000");
}
// Shared by `wait` and `wait-game`. NaN is not below 0 and passes here; both commands refuse it
// when they run.
void not_negative(const std::vector<std::string>& a) {
    if (num(a[0]) < 0) throw ParseError(a[0], "expected seconds, 0 or more");
}

void exec_fps(Runner& r, const Command& c) {
    const int fps = whole(c.args[0]);
    // note_fps_override is asked last, so it is called just when a rate from the command line
    // really differs, and its answer decides whether the notice is printed.
    if (r.options().fps_given && fps != r.options().fps && r.note_fps_override())
        std::cerr << r.name << ":" << c.line << ": fps " << fps << " overrides --fps " << r.options().fps << "\n";
    r.set_fps(fps);
}

void exec_seed(Runner& r, const Command& c) {
    int32_t s = whole(c.args[0]);
    // The seed goes both into the configuration, for an engine made later, and into the generator
    // in use now. The cast extends the sign, so -1 becomes 18446744073709551615 in both places.
    r.config().seed = static_cast<uint64_t>(s);
    engine::random::seed(static_cast<uint64_t>(s));
}

void exec_scenes(Runner& r, const Command& c) {
    if (r.started()) throw Failure("scenes must come before the first command that starts the game");
    std::filesystem::path p = r.word(c, 0);
    // A relative folder counts from the runner's base directory, not from the working directory.
    // The normalising works on the text alone: "a/../b" becomes "b" without a look at the disk.
    if (p.is_relative()) p = std::filesystem::path(r.base_dir()) / p;
    r.config().scenes_dir = p.lexically_normal().string();
}

void exec_static_set(Runner& r, const Command& c) {
    Member m = split_member(c.args[0]);
    const engine::ClassInfo& ci = class_named(m.cls);
    const engine::StaticFieldInfo* s = ci.static_field(m.name);
    if (!s) throw Failure(ci.name + " has no class-level value \"" + m.name + "\"" + near_static(ci, m.name));
    // The word is converted to the declared type of the value before anything is set, so a word
    // that does not convert changes nothing.
    engine::Value v = convert(r.word(c, 1), s->type, r.context());
    try {
        r.set_class_value(*s, v);
    } catch (const std::exception& e) {
        throw Failure("cannot set " + c.args[0] + ": " + e.what());
    }
}

void exec_load(Runner& r, const Command& c) {
    std::string w = r.word(c, 0);
    int32_t index;
    // A whole number from 0 up is passed on as "#2" for `2`; other words, "-1" among them, go
    // through unchanged as names.
    std::string target = engine::parse_int(w, index) && index >= 0 ? "#" + w : w;
    try {
        r.eng().load_now(target);
    } catch (const engine::SceneLoadError& e) {
        // A scene can fail for several reasons at once; they are joined with "; " into one
        // message.
        std::string all;
        for (auto& p : e.problems) all += (all.empty() ? "" : "; ") + p;
        throw Failure("cannot load scene " + w + ": " + all);
    } catch (const std::out_of_range& e) {
        throw Failure("cannot load scene " + w + ": " + e.what());
    }
    // The load includes one frame, so `load X` followed by `frames 1` has run two.
    r.frames(1);
}

void exec_frames(Runner& r, const Command& c) { r.frames(whole(c.args[0])); }

void exec_wait(Runner& r, const Command& c) {
    // Seconds become the nearest whole number of frames: at 60 frames per second 0.5 s runs 30,
    // 0.01 s (0.6 of a frame) runs 1 and 0.004 s (0.24) runs none.
    double frames = std::round(static_cast<double>(num(r.word(c, 0))) * r.fps());
    // NaN needs its own test, since it would pass the upper bound below, and converting it to an
    // integer is undefined.
    if (std::isnan(frames)) throw Failure("wait " + c.args[0] + ": not a number of seconds");
    // Also stops infinity, and keeps the conversion below within the range of int64_t.
    if (frames > 1e9) throw Failure("wait " + c.args[0] + ": too long to run");
    r.frames(static_cast<int64_t>(frames));
}

void exec_wait_game(Runner& r, const Command& c) {
    float s = num(r.word(c, 0));
    // Written as a negation so that NaN is refused together with negative numbers.
    if (!(s >= 0) || s > 1e7f) throw Failure("wait-game " + c.args[0] + ": expected seconds from 0 to 1e7");
    r.wait_game(s);
}

void exec_mark(Runner& r, const Command&) { r.mark(); }
void exec_allow(Runner& r, const Command&) { r.allow_errors(); }

void exec_timescale(Runner& r, const Command& c) {
    const float v = num(r.word(c, 0));
    // Above 100 a frame would hold more fixed steps than a run could ever get through.
    if (std::isnan(v) || v > engine::Time::kMaxTimeScale)
        throw Failure("timescale " + c.args[0] + ": expected a time scale from 0 to 100");
    r.eng();  // made on first use; the time scale is that engine's
    engine::time::set_time_scale(v);
}

void exec_preset(Runner& r, const Command& c) {
    Member m = split_member(c.args[0]);
    // The engine first: starting it seals the registry, which rebuilds the classes' field lists.
    r.eng();
    const engine::FieldInfo& f = field_of(class_named(m.cls), m.name);
    engine::Value v = convert(r.word(c, 1), f.type, r.context());
    // The lambda owns copies of the class, the member and the value, because `m` and `v` end with
    // this call. It asks for r.eng() whenever it runs instead of holding on to one engine, which a
    // restart may replace.
    r.keep_across_restart([&r, cls = m.cls, name = m.name, v] { r.eng().preset(cls, name, v); });
}

void exec_restart(Runner& r, const Command&) { r.restart(); }

void exec_random_next(Runner& r, const Command& c) {
    r.eng();  // a new engine reseeds, which would drop the queue
    std::vector<double> values;
    // The words are all read before the queue is touched, so one that throws leaves it as it was.
    for (size_t i = 0; i < c.args.size(); ++i) values.push_back(num(r.word(c, i)));
    engine::random::queue(std::move(values));
}

void check_remember(const std::vector<std::string>& a) {
    if (!is_identifier(a.at(0))) throw ParseError(a[0], "expected a name (letters, digits, _)");
}

void exec_remember(Runner& r, const Command& c) {
    Member m = split_member(c.args[2]);
    engine::Component& comp = component_on(r.object(r.word(c, 1)), m.cls);
    // The arguments are the name, the object's path and the member, in that order. No type is
    // asked for, because the value is stored here and not written out.
    r.remember(c.args[0], read_field(comp, field_of(comp.class_info(), m.name), m.index, nullptr));
}

void exec_say(Runner& r, const Command& c) { r.narrate(r.word(c, 0)); }

// `summary [LABEL ITEM]...`: one line of what the run did, for the demo's end. Always the scenes
// loaded (each once, in the order first loaded), the analytics events the client accepted and the
// errors that escaped a callback, all since the start of the run (restarts included); before the
// last two, each LABEL with its ITEM's value: prefs:KEY (stored value, "absent"), log:TEXT (times
// that debug line was written) or static:Class.field.
void check_summary(const std::vector<std::string>& a) {
    // Labels stand at even places and items at odd ones, so with an odd count the last word is a
    // label without its item.
    if (a.size() % 2) throw ParseError("", "the line ends early: expected an item after the label \"" + a.back() + "\"");
    for (size_t i = 1; i < a.size(); i += 2) {
        const std::string& item = a[i];
        // The sizes compared are those of the prefixes, so a bare "prefs:" or "log:" is refused;
        // for "static:" the seven characters are cut off and the rest must have the form of a
        // member.
        bool ok = (item.rfind("prefs:", 0) == 0 && item.size() > 6) || (item.rfind("log:", 0) == 0 && item.size() > 4) ||
                  (item.rfind("static:", 0) == 0 && is_member(item.substr(7), false));
        if (!ok) throw ParseError(item, "expected prefs:KEY, log:TEXT or static:Class.field");
    }
}

void exec_summary(Runner& r, const Command& c) {
    auto entries = engine::journal().since(0);
    std::vector<std::string> scenes;
    int analytics = 0, errors = 0;
    for (auto& e : entries) {
        // Searched in order instead of sorted, which keeps the scenes as they were first loaded.
        if (e.kind == engine::JournalKind::Scene && std::find(scenes.begin(), scenes.end(), e.text) == scenes.end())
            scenes.push_back(e.text);
        if (e.kind == engine::JournalKind::Analytics) ++analytics;
        // Other entries of the Error kind do not count: the prefix marks the errors that escaped a
        // callback, and the explorer reads the journal by the same one.
        if (e.kind == engine::JournalKind::Error && e.text.rfind("Error in ", 0) == 0) ++errors;
    }
    std::string names;
    for (auto& s : scenes) names += (names.empty() ? "" : ", ") + s;
    std::string line = "Summary: scenes visited: " + std::to_string(scenes.size()) + (names.empty() ? "" : " (" + names + ")");
    for (size_t i = 0; i + 1 < c.args.size(); i += 2) {
        std::string item = r.word(c, i + 1), value;
        if (item.rfind("prefs:", 0) == 0) {
            // A key with no stored value gives an empty result, which keeps "absent" apart from a
            // stored empty text or 0.
            auto v = pref_value(r, item.substr(6));
            value = v ? show(*v) : "absent";
        } else if (item.rfind("log:", 0) == 0) {
            int n = 0;
            // The whole text of the entry has to match, not a part of it: `log:Saved` does not
            // count "Saved game".
            for (auto& e : entries)
                if (e.kind == engine::JournalKind::Log && e.text == item.substr(4)) ++n;
            value = std::to_string(n);
        } else {
            Member m = split_member(item.substr(7));
            const engine::StaticFieldInfo* s = class_named(m.cls).static_field(m.name);
            if (!s) throw Failure(m.cls + " has no class-level value \"" + m.name + "\"");
            value = show(s->get());
        }
        line += "; " + r.word(c, i) + ": " + value;
    }
    line += "; analytics events sent: " + std::to_string(analytics) + "; errors: " + std::to_string(errors);
    r.narrate(line);
}
void exec_watch(Runner& r, const Command& c) {
    // Without a narrator or a trace the command does nothing, and its words are not even resolved.
    if (r.narrator() || r.options().trace) r.watch(r.word(c, 0), r.word(c, 1));
}

}  // namespace

// Each row holds the command's name, the pattern of its arguments, the function that runs it and
// an optional check of the words. A check sees the words as written; values that r.word supplies
// are tested by the exec functions.
void add_setup_commands(std::vector<CommandForm>& t) {
    t.push_back({"fps", "count", exec_fps, positive_fps});
    t.push_back({"seed", "count", exec_seed, nullptr});
    t.push_back({"scenes", "word", exec_scenes, nullptr});
    t.push_back({"static set", "member word", exec_static_set, nullptr});
    t.push_back({"load", "word", exec_load, nullptr});
    t.push_back({"frames", "count", exec_frames, nullptr});
    t.push_back({"wait", "num", exec_wait, not_negative});
    t.push_back({"wait-game", "num", exec_wait_game, not_negative});
    t.push_back({"mark", "", exec_mark, nullptr});
    t.push_back({"allow", "errors", exec_allow, nullptr});
    t.push_back({"timescale", "num", exec_timescale, nullptr});
    t.push_back({"preset", "dotted word", exec_preset, nullptr});
    // The `+` pattern names no kind of word, so the check asks for a number in each place.
    t.push_back({"random next", "+", exec_random_next, [](const std::vector<std::string>& a) {
                     for (auto& w : a) check_word("num", w);
                 }});
    t.push_back({"remember", "word path member", exec_remember, check_remember});
    t.push_back({"restart", "", exec_restart, nullptr});
    t.push_back({"say", "word", exec_say, nullptr});
    t.push_back({"summary", "...", exec_summary, check_summary});
    t.push_back({"watch", "path word", exec_watch, nullptr});
}

}  // namespace scenario

// Checking: objects, fields, class-level values, operation results, poses, spawned copies, the
// scene and time, and the journal since the mark.
#include <cmath>

#include "engine/core/text.h"
#include "engine/media/media.h"
#include "engine/scenario/commands.h"
#include "engine/scenario/services.h"
#include "engine/ui/ui.h"

namespace scenario {
namespace {

using engine::JournalKind;
using engine::Value;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
// Equality goes unsaid: "expected 3" for ==, but "expected >= 3" for other operators.
std::string want_text(const std::string& op, const std::string& v) { return op == "==" ? v : op + " " + v; }

// `word` comes from the command's bool pattern and is printed as written; the comparison itself
// goes through bool_word.
void check_bool(const std::string& subject, bool found, const std::string& word) {
    if (found != bool_word(word)) expected(subject, word, found ? "true" : "false");
}

void exec_active(Runner& r, const Command& c) {
    check_bool(c.args[0] + " active", r.object(r.word(c, 0)).active_self(), c.args[1]);
}
// Differs from `expect active` in counting the parents: an active child of an inactive parent is
// active but not visible.
void exec_visible(Runner& r, const Command& c) {
    check_bool(c.args[0] + " visible", r.object(r.word(c, 0)).active_in_hierarchy(), c.args[1]);
}
void exec_enabled(Runner& r, const Command& c) {
    check_bool(c.args[0] + "'s " + c.args[1] + " enabled", component_on(r.object(r.word(c, 0)), c.args[1]).enabled(),
               c.args[2]);
}

// Tells absence from the Failure that resolving the path throws, so `expect exists PATH false`
// passes when the lookup finds nothing.
void exec_exists(Runner& r, const Command& c) {
    bool found = true;
    try {
        r.object(r.word(c, 0));
    } catch (const Failure& f) {
        // Failures without the `missing` mark go on up: a path that is wrong in another way must
        // not pass as a proof of absence.
        if (!f.missing) throw;
        found = false;
    }
    check_bool(c.args[0] + " exists", found, c.args[1]);
}

void exec_text(Runner& r, const Command& c) {
    auto& t = static_cast<engine::Text&>(component_on(r.object(r.word(c, 0)), "Text"));
    std::string want = r.word(c, 1);
    // The whole text must match exactly, case and spaces included; both sides are quoted so that
    // stray spaces show in the message.
    if (t.text != want) expected(c.args[0] + "'s text", quoted(want), quoted(t.text));
}

void exec_interactable(Runner& r, const Command& c) {
    auto& b = static_cast<engine::Button&>(component_on(r.object(r.word(c, 0)), "Button"));
    check_bool(c.args[0] + " interactable", b.interactable, c.args[1]);
}

// The common end of the checks that take an operator. With `type` given, both values are printed
// by way of it; without it, show has just the value to go by.
void compare_or_fail(const std::string& subject, const Value& found, const std::string& op, const Value& want,
                     const engine::TypeDesc* type = nullptr) {
    if (!compare(found, op, want)) expected(subject, want_text(op, show(want, type)), show(found, type));
}

void exec_fill(Runner& r, const Command& c) {
    auto& img = static_cast<engine::Image&>(component_on(r.object(r.word(c, 0)), "Image"));
    compare_or_fail(c.args[0] + "'s fill", Value(img.fill_amount), c.args[1], Value(number_word(r.word(c, 2))));
}

void exec_field(Runner& r, const Command& c) {
    Member m = split_member(c.args[1]);
    engine::Component& comp = component_on(r.object(r.word(c, 0)), m.cls);
    engine::TypeDesc type;
    // read_field also fills `type`, which the next line needs to convert the wanted word, so the
    // read has to come first.
    Value found = read_field(comp, field_of(comp.class_info(), m.name), m.index, &type);
    Value want = convert(r.word(c, 3), type, r.context(true));
    compare_or_fail(c.args[0] + "'s " + c.args[1], found, c.args[2], want, &type);
}

// Serves both `expect static` and `expect same`. An unknown class or value name is a Failure and
// not a null result, so callers can use the reference directly.
const engine::StaticFieldInfo& static_named(const std::string& dotted) {
    Member m = split_member(dotted);
    const engine::ClassInfo& ci = class_named(m.cls);
    const engine::StaticFieldInfo* s = ci.static_field(m.name);
    if (!s) throw Failure(ci.name + " has no class-level value \"" + m.name + "\"" + near_static(ci, m.name));
    return *s;
}

void exec_static(Runner& r, const Command& c) {
    const engine::StaticFieldInfo& s = static_named(c.args[0]);
    Value want = convert(r.word(c, 2), s.type, r.context(true));
    compare_or_fail(c.args[0], s.get(), c.args[1], want, &s.type);
}

// Anything that is not a vector gives an empty list, which compare_floats then reports as a
// mismatch against three or four wanted numbers.
std::vector<float> floats_of(const Value& v) {
    if (v.is<engine::Vec3>()) return {v.as<engine::Vec3>().x, v.as<engine::Vec3>().y, v.as<engine::Vec3>().z};
    if (v.is<engine::Vec4>())
        return {v.as<engine::Vec4>().x, v.as<engine::Vec4>().y, v.as<engine::Vec4>().z, v.as<engine::Vec4>().w};
    return {};
}

std::string join_floats(const std::vector<float>& v) {
    std::string s;
    for (float f : v) s += (s.empty() ? "" : ",") + engine::to_text(f);
    return s;
}

// Component by component within `tol`; `angles` compares modulo 360.
void compare_floats(const std::string& subject, const std::vector<float>& found, const std::vector<float>& want,
                    float tol, bool angles) {
    // A difference in length fails straight away: a four-part colour checked against three numbers
    // does not match, whatever the numbers are. The loop also stops at the first component that is
    // off.
    bool ok = found.size() == want.size();
    for (size_t i = 0; ok && i < found.size(); ++i) {
        double d = std::fabs(static_cast<double>(found[i]) - want[i]);
        // The shorter way round the circle counts: 359 against 1 differs by 358, and min(358, 2)
        // makes that 2. The fmod first removes whole turns, so 721 against 0 becomes 1.
        if (angles) {
            d = std::fmod(d, 360.0);
            d = std::min(d, 360.0 - d);
        }
        // The small extra lets through a difference that exceeds the tolerance by float rounding
        // alone, and allows 1e-6 even at tolerance 0. A NaN makes the comparison false and so
        // fails the check.
        ok = d <= tol + 1e-6;
    }
    if (!ok) expected(subject, join_floats(want) + " (within " + engine::to_text(tol) + ")", join_floats(found));
}

// `at` is the place of the optional last word: 4 after a path and three numbers, 3 after a path, a
// member and a vector. Without that word the tolerance is 0.01.
float tolerance(Runner& r, const Command& c, size_t at) { return c.args.size() > at ? number_word(r.word(c, at)) : 0.01f; }

void exec_vector(Runner& r, const Command& c) {
    Member m = split_member(c.args[1]);
    engine::Component& comp = component_on(r.object(r.word(c, 0)), m.cls);
    engine::TypeDesc type;
    Value found = read_field(comp, field_of(comp.class_info(), m.name), m.index, &type);
    // Must come before the comparison: floats_of would turn any other type into an empty list and
    // the message would not say why.
    if (type.kind != engine::TypeKind::Vec3 && type.kind != engine::TypeKind::Vec4)
        throw Failure(c.args[1] + " holds a " + type.name() + ", not a vector or colour");
    engine::TypeDesc want_type;
    std::string w = r.word(c, 2);
    // The wanted word decides its own size: three commas, as in 1,0,0,1, make four parts and
    // anything else is read as three. The field's type is not used here, so a wrong number of
    // parts shows up as expected against found.
    want_type.kind = std::count(w.begin(), w.end(), ',') == 3 ? engine::TypeKind::Vec4 : engine::TypeKind::Vec3;
    Value want = convert(w, want_type, r.context(true));
    compare_floats(c.args[0] + "'s " + c.args[1], floats_of(found), floats_of(want), tolerance(r, c, 3), false);
}

// The list form of three numbers that compare_floats takes; the caller's pattern must guarantee
// that from + 2 exists.
std::vector<float> three(Runner& r, const Command& c, size_t from) {
    return {number_word(r.word(c, from)), number_word(r.word(c, from + 1)), number_word(r.word(c, from + 2))};
}

void exec_position(Runner& r, const Command& c) {
    engine::Vec3 p = r.object(r.word(c, 0)).transform().position();
    compare_floats(c.args[0] + " position", {p.x, p.y, p.z}, three(r, c, 1), tolerance(r, c, 4), false);
}

// Angles wrap, so 359.995 matches 0 within the default tolerance. Each axis is still compared by
// itself: 180,0,180 and 0,180,0 describe the same rotation but do not match.
void exec_euler(Runner& r, const Command& c) {
    engine::Vec3 e = r.object(r.word(c, 0)).transform().euler_angles();
    compare_floats(c.args[0] + " euler angles", {e.x, e.y, e.z}, three(r, c, 1), tolerance(r, c, 4), true);
}

void exec_coord(Runner& r, const Command& c) {
    engine::Vec3 p = r.object(r.word(c, 0)).transform().position();
    // The pattern admits x, y and z and nothing else, so the last case can only be z.
    float v = c.args[1] == "x" ? p.x : c.args[1] == "y" ? p.y : p.z;
    compare_or_fail(c.args[0] + " " + c.args[1], Value(v), c.args[2], Value(number_word(r.word(c, 3))));
}

void exec_velocity(Runner& r, const Command& c) {
    engine::Component& body = component_on(r.object(r.word(c, 0)), "Rigidbody");
    // Read through the class's field table by name, with -1 for the whole field and not an element
    // of it.
    Value v = read_field(body, field_of(body.class_info(), "velocity"), -1, nullptr);
    compare_floats(c.args[0] + " velocity", floats_of(v), three(r, c, 1), tolerance(r, c, 4), false);
}

void exec_spawned(Runner& r, const Command& c) {
    // Copies of whatever the path names: a template, a copy (which stands for what it was copied
    // from; copies keep its name, and scene objects come first), or any other object.
    engine::GameObject& t = r.object(r.word(c, 0));
    // A copy leads to the template it was made from. Any part of a template leads to the id of the
    // template's root, so naming a child of it asks about the same copies. Any other object stands
    // for itself.
    engine::ObjectId origin = t.template_origin() ? t.template_origin()
                              : t.is_template()   ? t.transform().root().game_object().id()
                                                  : t.id();
    int32_t n = 0;
    // The named object gets no special treatment: if it is a copy itself, it counts along with the
    // others when the walk reaches it.
    r.eng().for_each_object([&](engine::GameObject& g) {
        if (g.template_origin() == origin) ++n;
    });
    compare_or_fail("objects spawned from " + c.args[0], Value(n), c.args[1], Value(whole_word(c.args[2])));
}

void exec_scene(Runner& r, const Command& c) {
    engine::Scene* s = r.eng().active_scene();
    std::string found = s ? quoted(s->name) + " (build index " + std::to_string(s->build_index) + ")" : "no scene";
    std::string w = r.word(c, 0);
    int32_t index;
    // A word that parses as a whole number is taken as a build index, so a scene whose name is
    // just a number cannot be checked by that name. `index` is set only when the parse succeeds,
    // and is read only then.
    bool by_index = engine::parse_int(w, index);
    // Without an active scene the check fails whatever was asked for, and the message says "no
    // scene".
    bool ok = s && (by_index ? s->build_index == index : s->name == w);
    if (!ok) expected("scene", by_index ? "build index " + w : quoted(w), found);
}

void exec_timescale(Runner& r, const Command& c) {
    compare_or_fail("time scale", Value(r.eng().time().time_scale), c.args[0], Value(number_word(r.word(c, 1))));
}

// Journal counts ----------------------------------------------------------------------------------------

std::string recent(const std::vector<engine::JournalEntry>& entries, JournalKind kind) {
    // Collects up to three entries of one kind, whatever their text, to show what did happen when
    // the wanted entry is not there. The walk goes from the newest back and inserts in front, so
    // they print oldest first: of a, b, c, d it shows b, c, d.
    std::vector<std::string> last;
    for (auto it = entries.rbegin(); it != entries.rend() && last.size() < 3; ++it)
        if (it->kind == kind) last.insert(last.begin(), quoted(it->text));
    // With no entry of that kind nothing is added, and the message ends at "none".
    if (last.empty()) return "";
    std::string s;
    for (auto& l : last) s += (s.empty() ? "" : ", ") + l;
    return " (the last: " + s + ")";
}

// Judges the journal checks with an optional count. `count_at` is where that word would stand:
// `expect log hello 2` has two words, more than count_at 1, and needs exactly 2 matches; `expect
// log hello` is content with one or more. A written 0 asks for none at all.
void check_count(Runner& r, const Command& c, size_t count_at, const std::string& subject, int32_t found,
                 JournalKind kind, const std::vector<engine::JournalEntry>& entries) {
    bool exact = c.args.size() > count_at;
    int32_t want = exact ? whole_word(c.args[count_at]) : 1;
    bool ok = exact ? found == want : found >= 1;
    if (ok) return;
    expected(subject, (exact ? times(want) : "at least once") + std::string(" since the mark"),
             found == 0 ? "none" + recent(entries, kind) : times(found));
}

// A row of kJournalChecks: `name` is the full command, `what` the noun for failure messages, and
// `prefix` selects a match on the start of the text over one on the whole.
struct JournalCheck {
    const char* name;
    JournalKind kind;
    const char* what;
    bool prefix;
};

void exec_journal(Runner& r, const Command& c, const JournalCheck& j) {
    r.eng();
    std::string text = r.word(c, 0);
    auto entries = r.since_mark();
    int32_t n = 0;
    // rfind with position 0 can match at the very start and nowhere else, which makes it a
    // starts-with test that does not search the rest of the text.
    for (auto& e : entries)
        if (e.kind == j.kind && (j.prefix ? e.text.rfind(text, 0) == 0 : e.text == text)) ++n;
    check_count(r, c, 1, std::string(j.what) + (j.prefix ? " starting " : " ") + quoted(text), n, j.kind, entries);
}

// Passes when no log line since the mark equals the text as a whole. A line that merely contains
// it does not count, nor does an error-log line with the same text.
void exec_no_log(Runner& r, const Command& c) {
    r.eng();
    std::string text = r.word(c, 0);
    int32_t n = 0;
    for (auto& e : r.since_mark())
        if (e.kind == JournalKind::Log && e.text == text) ++n;
    if (n) expected("log line " + quoted(text), "none since the mark", times(n));
}

// The KIND words of `expect order`, used by both its parse check and its run, so the two cannot
// drift apart. The error text in check_order lists them by hand and needs the same change when a
// kind is added.
const std::vector<std::pair<std::string, JournalKind>>& order_kinds() {
    static const std::vector<std::pair<std::string, JournalKind>> k = {
        {"log", JournalKind::Log},       {"error", JournalKind::Error}, {"analytics", JournalKind::Analytics},
        {"ad", JournalKind::AdCall},     {"url", JournalKind::Url},     {"sound", JournalKind::Sound},
        {"plugin", JournalKind::Plugin},
    };
    return k;
}

void check_order(const std::vector<std::string>& a) {
    for (auto& w : a) {
        // The first colon ends the kind, so the text may hold colons of its own: log:a:b is the
        // log line "a:b".
        size_t colon = w.find(':');
        bool ok = colon != std::string::npos;
        if (ok) {
            ok = false;
            for (auto& [name, kind] : order_kinds()) ok = ok || w.substr(0, colon) == name;
        }
        if (!ok) throw ParseError(w, "expected KIND:TEXT with KIND one of log, error, analytics, ad, url, sound, plugin");
    }
}

// Looks for the items as a subsequence: they must come in the given order, but other entries may
// lie between them.
void exec_order(Runner& r, const Command& c) {
    r.eng();
    auto entries = r.since_mark();
    // This position is shared by all items and never goes back. Stepping past each match means
    // that one entry cannot serve two items: for a journal a, b, a the items a, a take the first
    // and the third entry.
    size_t at = 0;
    for (size_t i = 0; i < c.args.size(); ++i) {
        std::string item = r.word(c, i);
        size_t colon = item.find(':');
        std::string kname = item.substr(0, colon), text = item.substr(colon + 1);
        JournalKind kind = JournalKind::Log;
        for (auto& [name, k] : order_kinds())
            if (name == kname) kind = k;
        bool found = false;
        for (; at < entries.size(); ++at)
            if (entries[at].kind == kind && entries[at].text == text) {
                found = true;
                ++at;
                break;
            }
        if (!found) {
            // A second look over the whole journal since the mark separates two failures. For a
            // journal a, b and the items b, a, the search for a starts after b and finds nothing,
            // but a is there, so the message says "it only before".
            bool anywhere = false;
            for (auto& e : entries) anywhere = anywhere || (e.kind == kind && e.text == text);
            expected("order", item + (i ? " after " + r.word(c, i - 1) : ""),
                     anywhere ? "it only before" : "none since the mark" + recent(entries, kind));
        }
    }
}

// Counts sounds by source or by clip. A word that resolves to an object counts what that object
// played; one that resolves to a value must hold a clip, whose name is used; a plain word that
// resolves to nothing is itself the clip name.
void exec_sound(Runner& r, const Command& c) {
    std::string w = r.word(c, 0);
    std::string clip;
    engine::ObjectId source = 0;
    // These marks show that a path was meant. If it then finds nothing, that is an error and not
    // the name of a clip.
    bool pathish = w[0] == '#' || w[0] == '%' || w[0] == '@' || w.find_first_of(":/") != std::string::npos;
    try {
        Resolved res = r.operand(w);
        if (res.is_value) {
            // The type is tested before the cast below, and the pointer after it, since a clip
            // field may be of the right type and still be empty.
            if (!res.value.is<std::shared_ptr<engine::Asset>>())
                throw Failure(w + " holds a " + res.type.name() + ", not a clip");
            auto& a = res.value.as<std::shared_ptr<engine::Asset>>();
            if (!a) throw Failure(w + " is empty: no clip to count");
            clip = a->name;
        } else {
            source = res.object->id();
        }
    } catch (const Failure& f) {
        // Resolving comes first, so an object found under a clip's name wins over the clip.
        if (pathish || !f.missing) throw;
        clip = w;
    }
    auto entries = r.since_mark();
    int32_t n = 0;
    for (auto& e : entries)
        if (e.kind == JournalKind::Sound && (source ? e.object == source : e.text == clip)) ++n;
    check_count(r, c, 1, source ? "sounds of " + w : "sound " + quoted(clip), n, JournalKind::Sound, entries);
}

void exec_play(Runner& r, const Command& c) {
    // The id is that of the game object, not of one of its components, because the entries are
    // matched by their `object`. The `trigger` check does the same.
    engine::ObjectId id = r.object(r.word(c, 0)).id();
    auto entries = r.since_mark();
    int32_t n = 0;
    for (auto& e : entries)
        if (e.kind == JournalKind::Play && e.object == id) ++n;
    check_count(r, c, 1, "play calls on " + c.args[0], n, JournalKind::Play, entries);
}

void exec_trigger(Runner& r, const Command& c) {
    engine::ObjectId id = r.object(r.word(c, 0)).id();
    std::string param = r.word(c, 1);
    auto entries = r.since_mark();
    int32_t n = 0;
    for (auto& e : entries)
        if (e.kind == JournalKind::Trigger && e.object == id && e.text == param) ++n;
    // The parameter takes up a word of its own, so the optional count stands at 2 here and not at
    // 1.
    check_count(r, c, 2, "trigger " + quoted(param) + " of " + c.args[0], n, JournalKind::Trigger, entries);
}

void exec_animator(Runner& r, const Command& c) {
    auto& a = static_cast<engine::Animator&>(component_on(r.object(r.word(c, 0)), "Animator"));
    std::string param = r.word(c, 1), w = r.word(c, 2);
    const engine::Animator::Param* p = a.param(param);
    if (!p) throw Failure(c.args[0] + "'s Animator has no parameter " + quoted(param));
    // The parameter holds one of several types. Visiting it wraps the value as the type it has
    // now, and convert_like then reads the wanted word as that type, so the command never names
    // one.
    Value found = std::visit([](auto v) { return Value(v); }, *p);
    compare_or_fail(c.args[0] + "'s animator " + quoted(param), found, "==", convert_like(w, found, r.context(true)));
}

// Operands of `expect same`: PATH Class.field[i] | static Class.field | prefs KEY.
void check_same(const std::vector<std::string>& a) {
    // Exactly two pairs of words; the loop below takes a pair at a time and looks at its first
    // word to see what the second must be.
    if (a.size() != 4) throw ParseError(a.size() > 4 ? a[4] : "", "expected two operands of two words each");
    for (size_t i = 0; i < 4; i += 2) {
        if (a[i] == "static") check_word("dotted", a[i + 1]);
        else if (a[i] == "prefs") continue;
        else {
            check_word("path", a[i]);
            check_word("member", a[i + 1]);
        }
    }
}

// `at` is the first word of a pair, 0 or 2. "static" and "prefs" are tested before paths, as in
// check_same, so an object with one of these names cannot be given here by the bare word.
Value operand_value(Runner& r, const Command& c, size_t at) {
    const std::string& head = c.args[at];
    if (head == "static") return static_named(c.args[at + 1]).get();
    if (head == "prefs") {
        auto v = pref_value(r, r.word(c, at + 1));
        // An absent key is a failure and not a default value; otherwise two missing keys could
        // pass as the same.
        if (!v) throw Failure("prefs " + c.args[at + 1] + " is absent");
        return *v;
    }
    Member m = split_member(c.args[at + 1]);
    engine::Component& comp = component_on(r.object(r.word(c, at)), m.cls);
    return read_field(comp, field_of(comp.class_info(), m.name), m.index, nullptr);
}

void exec_same(Runner& r, const Command& c) {
    Value a = operand_value(r, c, 0), b = operand_value(r, c, 2);
    // The operands may come from fields of different types, so both are shown without one.
    if (!compare(a, "==", b))
        expected(c.args[0] + " " + c.args[1] + " and " + c.args[2] + " " + c.args[3], "the same value",
                 show(a) + " and " + show(b));
}

void check_expect_call(const std::vector<std::string>& a) {
    // The least is an operation, an operator and a value. The test also keeps the subtractions
    // below from going under zero, as the size is unsigned.
    if (a.size() < 3) throw ParseError("", "expected [PATH] Class.operation [ARG...] OP VALUE");
    check_word("op", a[a.size() - 2]);
    // Everything before OP VALUE must be a well-formed call: for `Game.lives == 3` that leaves
    // just Game.lives.
    check_call_words({a.begin(), a.end() - 2});
}

// Really runs the operation, with whatever it changes, and then compares its result.
void exec_call(Runner& r, const Command& c) {
    // The number of words that belong to the call, and so also the index of the operator: `hero
    // Player.lives >= 1` has four words, the call is the first two, and args[2] is >=.
    size_t n = c.args.size() - 2;
    Value found = call_operation(r, c, n);
    std::string subject;
    for (size_t i = 0; i < n; ++i) subject += (i ? " " : "") + c.args[i];
    // The wanted word is converted to match the result, so this can happen only after the call.
    compare_or_fail(subject, found, c.args[n], convert_like(r.word(c, n + 1), found, r.context(true)));
}

// Counts from the event's own list of raises, since the journal kinds used by the other checks do
// not hold them.
void exec_event(Runner& r, const Command& c) {
    Member m = split_member(c.args[1]);
    engine::Component& comp = component_on(r.object(r.word(c, 0)), m.cls);
    const engine::FieldInfo* f = comp.class_info().field(m.name);
    if (!f) throw Failure(comp.class_name() + " has no field \"" + m.name + "\"" + near_field(comp.class_info(), m.name));
    // `event` is the accessor for the event behind a field; a field without one holds ordinary
    // data and has no list of raises.
    if (!f->event) throw Failure(c.args[1] + " is not an event field");
    std::string arg = r.word(c, 2);
    int32_t n = 0;
    // The list may reach back before the mark, so each raise carries its journal index, and those
    // below the mark's are left out.
    for (auto& raise : f->event(comp)->raised)
        if (raise.journal_index >= r.mark_index() && raise.arg == arg) ++n;
    // Same rule as in check_count: a written count must match exactly, otherwise one raise is
    // enough.
    bool exact = c.args.size() > 3;
    int32_t want = exact ? whole_word(c.args[3]) : 1;
    if (exact ? n != want : n < 1)
        expected(c.args[1] + " raised with " + quoted(arg), (exact ? times(want) : "at least once") + std::string(" since the mark"),
                 n == 0 ? "none" : times(n));
}

// A new row here is all that a new journal check needs: the registration below takes its length
// from the table.
const JournalCheck kJournalChecks[] = {
    {"expect log", JournalKind::Log, "log line", false},
    {"expect log-prefix", JournalKind::Log, "log line", true},
    {"expect error-log", JournalKind::Error, "error-log line", false},
    {"expect error-log-prefix", JournalKind::Error, "error-log line", true},
    {"expect analytics", JournalKind::Analytics, "analytics event", false},
    {"expect analytics-prefix", JournalKind::Analytics, "analytics event", true},
    {"expect ad-call", JournalKind::AdCall, "ad call", false},
    {"expect ad-call-prefix", JournalKind::AdCall, "ad call", true},
    {"expect url", JournalKind::Url, "URL", false},
    {"expect url-prefix", JournalKind::Url, "URL", true},
    {"expect plugin", JournalKind::Plugin, "plug-in call", false},
    {"expect plugin-prefix", JournalKind::Plugin, "plug-in call", true},
};

// A command function has no parameter for its table row, so the row number is a template argument
// and each row gets a function of its own.
template <size_t I>
void exec_journal_n(Runner& r, const Command& c) {
    exec_journal(r, c, kJournalChecks[I]);
}

template <size_t... I>
void add_journal_checks(std::vector<CommandForm>& t, std::index_sequence<I...>) {
    (t.push_back({kJournalChecks[I].name, "word ?count", exec_journal_n<I>, nullptr}), ...);
}

}  // namespace

// The names are two words, "expect" and the check. `same`, `call` and `order` bring their own
// parse checks, because their words depend on one another in ways a pattern does not express. An
// optional last word (?num, ?count) is found by its index in the function, so adding a word to a
// pattern shifts the index there too.
void add_checking_commands(std::vector<CommandForm>& t) {
    t.push_back({"expect active", "path bool", exec_active, nullptr});
    t.push_back({"expect visible", "path bool", exec_visible, nullptr});
    t.push_back({"expect enabled", "path class bool", exec_enabled, nullptr});
    t.push_back({"expect exists", "path bool", exec_exists, nullptr});
    t.push_back({"expect text", "path word", exec_text, nullptr});
    t.push_back({"expect interactable", "path bool", exec_interactable, nullptr});
    t.push_back({"expect fill", "path op num", exec_fill, nullptr});
    t.push_back({"expect field", "path member op word", exec_field, nullptr});
    t.push_back({"expect static", "dotted op word", exec_static, nullptr});
    t.push_back({"expect vector", "path member vec ?num", exec_vector, nullptr});
    t.push_back({"expect same", "...", exec_same, check_same});
    t.push_back({"expect call", "...", exec_call, check_expect_call});
    t.push_back({"expect event", "path member word ?count", exec_event, nullptr});
    t.push_back({"expect position", "path num num num ?num", exec_position, nullptr});
    t.push_back({"expect euler", "path num num num ?num", exec_euler, nullptr});
    t.push_back({"expect coord", "path x|y|z op num", exec_coord, nullptr});
    t.push_back({"expect velocity", "path num num num ?num", exec_velocity, nullptr});
    t.push_back({"expect spawned", "path op count", exec_spawned, nullptr});
    t.push_back({"expect scene", "word", exec_scene, nullptr});
    t.push_back({"expect timescale", "op num", exec_timescale, nullptr});
    // Adds the rows of kJournalChecks in table order; the index sequence is built at compile time
    // from the table's size.
    add_journal_checks(t, std::make_index_sequence<std::size(kJournalChecks)>{});
    t.push_back({"expect no-log", "word", exec_no_log, nullptr});
    t.push_back({"expect order", "+", exec_order, check_order});
    t.push_back({"expect sound", "word ?count", exec_sound, nullptr});
    t.push_back({"expect play", "path ?count", exec_play, nullptr});
    t.push_back({"expect animator", "path word word", exec_animator, nullptr});
    t.push_back({"expect trigger", "path word ?count", exec_trigger, nullptr});
}

}  // namespace scenario

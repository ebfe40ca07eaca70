/*
 * Turns the text of a path into a head and a list of steps, then walks it over the live scene to
 * the object, or field value, it ends on. Parsing needs no engine and reports bad syntax as
 * std::invalid_argument; resolving reports a path that does not fit the scene as Failure. resolve
 * gathers the candidates for the head, and walk_steps applies the remaining steps to them in turn.
 * The public functions share that route and differ in whether a plain value may be the result and
 * in what becomes of a failure. Results are looked up anew on each call, so a parsed path can be
 * resolved again later.
 */
#include "engine/scenario/paths.h"

#include "engine/core/text.h"
#include "engine/scenario/script.h"
#include "engine/scenario/values.h"

namespace scenario {

using engine::GameObject;
using engine::Value;

namespace {

// "[i]" at text[pos]; answers the index and moves pos past it.
int read_index(std::string_view text, size_t& pos) {
    // pos must be on the `[`. For "[12]/x" at 0, close is 3, the digits are "12" and pos becomes
    // 4.
    size_t close = text.find(']', pos);
    if (close == std::string_view::npos) throw std::invalid_argument("the [ is not closed");
    int32_t i;
    // A negative index must be refused here: -1 means "no index" in ParsedPath and PathStep, and
    // later code casts the index to size_t.
    if (!engine::parse_int(text.substr(pos + 1, close - pos - 1), i) || i < 0)
        throw std::invalid_argument("expected [i] with a whole number i, 0 or more");
    pos = close + 1;
    return i;
}

// Answers the text's size when no separator follows, so a caller's substr runs to the end. `[`
// does not count as a separator: "/a[1]" is a child whose name is "a[1]".
size_t next_separator(std::string_view text, size_t pos) {
    size_t e = text.find_first_of("/:", pos);
    return e == std::string_view::npos ? text.size() : e;
}

}  // namespace

// The first character picks the head, then the loop adds one step per `/` or `:`.
// "#enemy[2]/Body:Foo.bar" gives the tag "enemy" with index 2 and head_end 9, a Child step "Body"
// ending at 14 and a Field step ending at 22.
ParsedPath parse_path(std::string_view text) {
    ParsedPath p;
    p.text = std::string(text);
    if (text.empty()) throw std::invalid_argument("expected a path");
    size_t pos = 0;
    char first = text[0];
    if (first == '#' || first == '%') {
        p.head = first == '#' ? ParsedPath::Tag : ParsedPath::Class;
        // Unlike next_separator this also stops at `[`, to split the index from the key. A tag
        // that contains `[`, `/` or `:` can therefore not be written.
        size_t end = text.find_first_of("[/:", 1);
        if (end == std::string_view::npos) end = text.size();
        p.key = std::string(text.substr(1, end - 1));
        if (p.key.empty()) throw std::invalid_argument(first == '#' ? "expected a tag after #" : "expected a class after %");
        if (p.head == ParsedPath::Class && !is_identifier(p.key)) throw std::invalid_argument("expected a class after %");
        pos = end;
        if (pos < text.size() && text[pos] == '[') p.index = read_index(text, pos);
    } else if (first == '@') {
        p.head = ParsedPath::Remembered;
        pos = next_separator(text, 1);
        p.key = std::string(text.substr(1, pos - 1));
        if (!is_identifier(p.key)) throw std::invalid_argument("expected a remembered name after @");
    } else {
        // Only the part before the first separator is the head: "A/B/C" is the name A with two
        // Child steps. A path that starts with a separator has an empty key and is refused.
        pos = next_separator(text, 0);
        p.key = std::string(text.substr(0, pos));
        if (p.key.empty()) throw std::invalid_argument("expected an object name");
    }
    p.head_end = pos;
    while (pos < text.size()) {
        PathStep s;
        if (text[pos] == '/') {
            // After a trailing `/` pos equals the size; the bounds check avoids reading there, and
            // the empty name is then refused, as it is for "a//b".
            ++pos;
            if (pos < text.size() && text[pos] == '[') {
                s.kind = PathStep::ChildIndex;
                s.index = read_index(text, pos);
            } else {
                size_t end = next_separator(text, pos);
                s.name = std::string(text.substr(pos, end - pos));
                if (s.name.empty()) throw std::invalid_argument("expected a child name after /");
                pos = end;
            }
        } else {  // ':'
            ++pos;
            size_t end = next_separator(text, pos);
            std::string_view member = text.substr(pos, end - pos);
            if (!is_member(member, true)) throw std::invalid_argument("expected :Class.field or :Class.field[i]");
            Member m = split_member(std::string(member));
            s.kind = PathStep::Field;
            s.name = m.cls;
            s.field = m.name;
            s.index = m.index;
            pos = end;
        }
        // Ends are offsets into the whole text, so messages can quote the path just as far as it
        // got.
        s.end = pos;
        p.steps.push_back(std::move(s));
    }
    return p;
}

namespace {

std::string scene_words(engine::Engine& e) {
    engine::Scene* s = e.active_scene();
    if (!s) return "(no scene is loaded)";
    return s->name.empty() ? "in the scene made by the scenario" : "in scene \"" + s->name + "\"";
}

// Parents come before their children, and a child's whole subtree before its next sibling: A with
// children B and C, and D under B, gives A, B, D, C. This order decides what #TAG[i] counts. fn
// goes down by reference, so what it gathers is kept.
template <class F>
void visit_tree(GameObject& g, F& fn) {
    fn(g);
    for (engine::Transform* t : g.transform().children()) visit_tree(t->game_object(), fn);
}

// Calls fn for the objects in scene order, inactive ones included; templates (and their children)
// only when asked. fn must leave the hierarchy as it is.
template <class F>
void scene_objects(engine::Engine& e, bool templates, F fn) {
    // It is one or the other: with `templates` set, only the templates are visited, not the live
    // objects as well.
    if (!templates) {
        for (GameObject* r : e.roots()) visit_tree(*r, fn);
        return;
    }
    if (engine::Scene* s = e.active_scene())
        for (GameObject* t : s->templates) visit_tree(*t, fn);
}

// A reference holds an id, so the object is looked up at each use. A component answers the object
// it sits on; a value that is no reference, or an id that finds nothing, answers null.
GameObject* object_of(const Value& v) {
    if (!v.is<engine::ObjRef>()) return nullptr;
    engine::Object* o = engine::Object::find(v.as<engine::ObjRef>().id);
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<engine::Component*>(o)) return &c->game_object();
    return nullptr;
}

bool is_reference(const engine::TypeDesc& t) {
    return t.kind == engine::TypeKind::Object || t.kind == engine::TypeKind::Component;
}

// Applies the steps to `go`; the last field step may end on a value when `operand`.
Resolved walk_steps(const ParsedPath& p, GameObject* go, bool operand) {
    // `go` is where the walk stands, and each step starts from where the one before it ended.
    // Without steps the result is the starting object itself.
    Resolved r;
    for (size_t i = 0; i < p.steps.size(); ++i) {
        const PathStep& s = p.steps[i];
        // Only messages need these.
        auto upto = [&] { return p.text.substr(0, s.end); };
        // The path before this step, as `upto` is the path through it: at the field step of
        // "A/B:Foo.bar", here() is "A/B" and upto() the whole text.
        auto here = [&] { return i == 0 ? p.text.substr(0, p.head_end) : p.text.substr(0, p.steps[i - 1].end); };
        if (s.kind == PathStep::Child) {
            engine::Transform* found = nullptr;
            // Direct children only, and the first match wins; a later sibling of the same name can
            // be reached with /[i].
            for (engine::Transform* t : go->transform().children())
                if (t->game_object().name == s.name) {
                    found = t;
                    break;
                }
            if (!found) throw Failure("\"" + upto() + "\": " + go->name + " has no child \"" + s.name + "\"", true);
            go = &found->game_object();
        } else if (s.kind == PathStep::ChildIndex) {
            size_t n = go->transform().child_count();
            if (static_cast<size_t>(s.index) >= n)
                throw Failure("\"" + upto() + "\": " + go->name + " has " + std::to_string(n) + " children", true);
            go = &go->transform().child(static_cast<size_t>(s.index))->game_object();
        } else {
            engine::Component& c = component_on(*go, s.name);
            const engine::FieldInfo& f = field_of(c.class_info(), s.field);
            engine::TypeDesc type;
            Value v = read_field(c, f, s.index, &type);
            bool last = i + 1 == p.steps.size();
            // The declared type decides, not the content, so an empty reference passes on to the
            // "is none" failure below.
            if (!is_reference(type)) {
                if (operand && last) {
                    r.is_value = true;
                    r.value = std::move(v);
                    r.type = type;
                    r.object = go;
                    return r;
                }
                // Not marked missing, unlike the other failures here: a field of a plain type does
                // not become a reference by waiting.
                throw Failure("\"" + upto() + "\": " + s.name + "." + s.field + " holds a " + type.name() +
                              ", not a reference to follow");
            }
            GameObject* target = object_of(v);
            if (!target) throw Failure("\"" + upto() + "\" is none: " + here() + "'s " + s.name + "." + s.field +
                                           (s.index >= 0 ? "[" + std::to_string(s.index) + "]" : "") + " is empty",
                                       true);
            go = target;
        }
    }
    r.object = go;
    return r;
}

// `named`, when given, holds the objects outside templates that a name head names, in scene order.
Resolved resolve(engine::Engine& e, const ParsedPath& p, const Recall& recall, bool operand,
                 const std::vector<GameObject*>* named = nullptr) {
    // Only a name head can leave several candidates; the other heads leave exactly one. Each case
    // throws rather than leave the list empty, which the back() at the end relies on.
    std::vector<GameObject*> candidates;
    switch (p.head) {
        case ParsedPath::Name: {
            auto add = [&](GameObject& g) {
                if (g.name == p.key) candidates.push_back(&g);
            };
            if (named)
                candidates = *named;
            else
                scene_objects(e, false, add);
            // Templates are a fallback for names alone. One live object of that name hides them,
            // even when the rest of the path does not fit it.
            if (candidates.empty()) scene_objects(e, true, add);
            if (candidates.empty()) throw Failure("no object \"" + p.key + "\" " + scene_words(e), true);
            break;
        }
        case ParsedPath::Tag:
        case ParsedPath::Class: {
            const engine::ClassInfo* ci = p.head == ParsedPath::Class ? &class_named(p.key) : nullptr;
            std::vector<GameObject*> matching;
            scene_objects(e, false, [&](GameObject& g) {
                bool ok = false;
                // An object counts once however many of its components match, and is_a lets
                // derived classes match too.
                if (ci) {
                    for (auto& c : g.components())
                        if (c->class_info().is_a(ci->name)) ok = true;
                } else {
                    ok = g.tag == p.key;
                }
                if (ok) matching.push_back(&g);
            });
            // "#enemy" means the same as "#enemy[0]". With two matches, index 2 fails with "only 2
            // objects".
            size_t want = p.index < 0 ? 0 : static_cast<size_t>(p.index);
            if (want >= matching.size()) {
                std::string what = ci ? "carrying " + p.key : "tagged \"" + p.key + "\"";
                throw Failure("\"" + p.text.substr(0, p.head_end) + "\": " +
                                  (matching.empty() ? "no object " + what
                                                    : "only " + std::to_string(matching.size()) + " objects " + what) +
                                  " " + scene_words(e),
                              true);
            }
            candidates.push_back(matching[want]);
            break;
        }
        case ParsedPath::Remembered: {
            const Value* v = recall ? recall(p.key) : nullptr;
            if (!v) throw Failure("nothing was remembered as @" + p.key);
            GameObject* g = object_of(*v);
            if (!g) throw Failure("@" + p.key + " is " + show(*v) + ", not a scene object", true);
            candidates.push_back(g);
            break;
        }
    }
    // Of several objects of one name, the first one the rest of the path fits.
    for (size_t i = 0; i + 1 < candidates.size(); ++i) {
        // With two objects "Panel" of which only the second has a child "Close", "Panel/Close"
        // finds the second. The last candidate is tried outside the try, so when none fits, its
        // Failure is the one the caller sees.
        try {
            return walk_steps(p, candidates[i], operand);
        } catch (const Failure&) {
        }
    }
    return walk_steps(p, candidates.back(), operand);
}

}  // namespace

GameObject& resolve_object(engine::Engine& e, const std::string& path, const Recall& recall) {
    return *resolve(e, parse_path(path), recall, false).object;
}

Resolved resolve_operand(engine::Engine& e, const std::string& path, const Recall& recall) {
    return resolve(e, parse_path(path), recall, true);
}

void resolve_objects(engine::Engine& e, const std::vector<const ParsedPath*>& paths, const Recall& recall,
                     std::vector<GameObject*>& out) {
    // Each name once, however many paths start with it.
    struct Named {
        // Views into the paths' own keys, so the ParsedPaths must stay unchanged during the call.
        std::string_view name;
        std::vector<GameObject*> objects;
    };
    std::vector<Named> names;
    // For each path, the position of its name in `names`; unused for the other heads.
    std::vector<size_t> name_of(paths.size(), 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i]->head != ParsedPath::Name) continue;
        const std::string_view key = paths[i]->key;
        size_t n = 0;
        while (n < names.size() && names[n].name != key) ++n;
        if (n == names.size()) names.push_back({key, {}});
        name_of[i] = n;
    }
    // Comparing size and first character first spares most full comparisons. Reading [0] relies on
    // parse_path refusing an empty name.
    if (!names.empty())
        for (const engine::Engine::Placed& p : e.scene_order())
            for (Named& n : names)
                if (p.object->name.size() == n.name.size() && p.object->name[0] == n.name[0] && p.object->name == n.name)
                    n.objects.push_back(p.object);
    out.assign(paths.size(), nullptr);
    for (size_t i = 0; i < paths.size(); ++i) {
        const bool named = paths[i]->head == ParsedPath::Name;
        try {
            // An empty list is still passed as a list, not as null, so resolve goes straight to
            // the templates instead of walking the scene again. A path that throws keeps its null
            // and the rest go on.
            out[i] = resolve(e, *paths[i], recall, false, named ? &names[name_of[i]].objects : nullptr).object;
        } catch (const std::exception&) {
        }
    }
}

}  // namespace scenario

/*
 * Keeps the process-wide table of reflected classes and answers lookups by name or C++ type.
 * Registration fills it through add; seal then links bases, copies inherited fields and operations
 * into each class and numbers the classes. Before sealing, base pointers are null, so is_a and
 * static_field see only the class itself. Values are also compared and printed here, and
 * component_of turns an object id into the component a typed reference wants.
 */
#include "engine/core/reflect.h"

#include <algorithm>
#include <mutex>

#include "engine/core/text.h"

namespace engine {

bool Value::operator==(const Value& o) const {
    if (v.index() != o.v.index()) {
        // Integers and floats compare by value.
        auto num = [](const Value& x, double& out) {
            if (x.is<int32_t>()) return out = x.as<int32_t>(), true;
            if (x.is<float>()) return out = x.as<float>(), true;
            return false;
        };
        // Only an int against a float gets past this test, so 3 equals 3.0, while a bool never
        // equals a number.
        double a, b;
        if (num(*this, a) && num(o, b)) return a == b;
        return false;
    }
    if (is<std::shared_ptr<Asset>>()) {
        auto& a = as<std::shared_ptr<Asset>>();
        auto& b = o.as<std::shared_ptr<Asset>>();
        // Separate asset objects count as equal when their names match; a null asset equals only
        // another null.
        return a == b || (a && b && a->name == b->name);
    }
    return v == o.v;
}

std::string describe(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return to_text(i); }
        std::string operator()(float f) const { return to_text(f); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(Vec3 x) const { return to_text(x.x) + "," + to_text(x.y) + "," + to_text(x.z); }
        std::string operator()(Vec4 x) const {
            return to_text(x.x) + "," + to_text(x.y) + "," + to_text(x.z) + "," + to_text(x.w);
        }
        std::string operator()(ObjRef r) const {
            // Resolved at the time of printing, so a reference whose target was destroyed reads
            // the same as one never set.
            Object* o = Object::find(r.id);
            return o ? o->object_name() : "none";
        }
        std::string operator()(const std::shared_ptr<Asset>& a) const { return a ? a->name : "none"; }
        // Goes back through describe for each element, so lists nest: [true, ["a", none]].
        std::string operator()(const ValueList& l) const {
            std::string s = "[";
            for (size_t i = 0; i < l.size(); ++i) s += (i ? ", " : "") + describe(l[i]);
            return s + "]";
        }
    };
    return std::visit(V{}, v.v);
}

std::string TypeDesc::name() const {
    switch (kind) {
        case TypeKind::Bool: return "bool";
        case TypeKind::Int: return "int";
        case TypeKind::Float: return "float";
        case TypeKind::String: return "string";
        case TypeKind::Vec3: return "3-vector";
        case TypeKind::Vec4: return "colour";
        case TypeKind::Enum: return "enumeration";
        case TypeKind::Object: return "scene object";
        case TypeKind::Component: {
            const ClassInfo* c = ref_class();
            return c ? c->name : "component";
        }
        case TypeKind::Asset:
            return asset == AssetKind::Clip ? "audio clip" : asset == AssetKind::Sprite ? "sprite" : "texture";
        case TypeKind::Array: return "array of " + (elem ? elem->name() : std::string("?"));
        case TypeKind::Call: return "bound call";
    }
    return "?";
}

// Null when the referred class is not registered; name() then falls back to a general word.
const ClassInfo* TypeDesc::ref_class() const { return Registry::get().find(ref_type); }

const FieldInfo* ClassInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
// Answers the first overload whatever its arguments. After sealing, a base's overload with another
// argument count stands before the class's own, so use the argc form when the count matters.
const OpInfo* ClassInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}
const OpInfo* ClassInfo::op(std::string_view n, size_t argc) const {
    for (auto& o : ops)
        if (o.name == n && o.params.size() == argc) return &o;
    return nullptr;
}
// Sealing does not copy statics down, so the bases are walked here; the nearest class wins when a
// name is repeated.
const StaticFieldInfo* ClassInfo::static_field(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (auto& s : c->statics)
            if (s.name == n) return &s;
    return nullptr;
}
bool ClassInfo::is_a(std::string_view class_name) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c->name == class_name) return true;
    return false;
}

Registry& Registry::get() {
    static Registry r;
    return r;
}

ClassInfo& Registry::add(std::string name, std::type_index type) {
    // A class may be reflected in several files (its operations live in more than one); the
    // registrations add up.
    if (auto it = by_name_.find(name); it != by_name_.end()) {
        // The caller is about to add more to this class, so the next seal must merge again for
        // derived classes to receive the additions.
        sealed_ = false;
        return *it->second;
    }
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->type = type;
    ClassInfo* raw = info.get();
    by_name_[raw->name] = raw;
    // emplace keeps the first entry: a type registered under two names is found by type under the
    // earlier name.
    by_type_.emplace(type, raw);
    // Each entry is allocated on its own, so the raw pointers in both maps, and references
    // returned earlier, stay valid as the vector grows.
    classes_.push_back(std::move(info));
    sealed_ = false;
    return *raw;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
}
const ClassInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

void Registry::seal() {
    // Engines on several threads may start together; the first seals, the others wait for it.
    static std::mutex sealing;
    std::lock_guard lock(sealing);
    if (sealed_) return;
    sealed_ = true;
    for (auto& c : classes_) {
        // A base that was never registered resolves to null, and the class is then treated as
        // having none.
        if (c->base_type != typeid(void)) c->base = find(c->base_type);
    }
    // Inherited fields and operations come first, in the base's order; a class may redefine one.
    std::vector<ClassInfo*> done;
    std::function<void(ClassInfo*)> inherit = [&](ClassInfo* c) {
        // Reached both from the loop below and from derived classes; the check makes each class
        // merge once per seal.
        if (std::find(done.begin(), done.end(), c) != done.end()) return;
        done.push_back(c);
        if (!c->base) return;
        ClassInfo* b = const_cast<ClassInfo*>(c->base);
        // The base must be complete first, so that fields from further up arrive through it.
        inherit(b);
        std::vector<FieldInfo> fields;
        // With base fields a, b and own fields b, c the result is a, b, c, where b is the class's
        // own. Sealing again adds no duplicates, because names already present are skipped.
        for (auto& f : b->fields)
            if (!c->field(f.name)) fields.push_back(f);
        for (auto& f : c->fields) fields.push_back(f);
        c->fields = std::move(fields);
        std::vector<OpInfo> ops;
        // Operations are matched by name and argument count, so a base's overload with a different
        // count is inherited beside the class's own.
        for (auto& o : b->ops)
            if (!c->op(o.name, o.params.size())) ops.push_back(o);
        for (auto& o : c->ops) ops.push_back(o);
        c->ops = std::move(ops);
    };
    for (auto& c : classes_) inherit(c.get());
    // Every component has its enabled flag as a field.
    for (auto& c : classes_) {
        if (c->field("enabled")) continue;
        FieldInfo f{"enabled", detail::type_of<bool>(), [](const Component& x) { return Value(x.enabled()); },
                    [](Component& x, const Value& v) { x.set_enabled(detail::from_value<bool>(v)); }, {}, {}};
        // No watched write to leave uncounted here, so the first value goes through the ordinary
        // setter.
        f.init = f.set;
        c->fields.insert(c->fields.begin(), std::move(f));
    }
    // Numbering by name makes the visiting order independent of registration order, which C++
    // leaves open between source files.
    std::vector<ClassInfo*> sorted;
    for (auto& c : classes_) sorted.push_back(c.get());
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
    for (size_t i = 0; i < sorted.size(); ++i) sorted[i]->order = static_cast<int>(i);
}

// Splits at the first dot: "Lookat.instances" looks up the class Lookat, then the static instances
// in it or its bases.
const StaticFieldInfo* Registry::find_static(std::string_view dotted) const {
    size_t dot = dotted.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const ClassInfo* c = find(dotted.substr(0, dot));
    return c ? c->static_field(dotted.substr(dot + 1)) : nullptr;
}

// Writes back the values captured at registration. Statics registered through a function that
// names a thread_local reach the calling thread's copy, so this must run on the engine's own
// thread.
void Registry::reset_statics() const {
    for (auto& c : classes_)
        for (auto& s : c->statics) s.set(s.initial);
}

namespace detail {
void bad_value(const char* expected, const Value& got) {
    throw std::invalid_argument(std::string("expected ") + expected + ", got " + describe(got));
}

// Accepts the id of a component or of a game object. Null means the object is gone or nothing of
// the wanted class sits on it.
Component* component_of(ObjectId id, std::type_index type) {
    Object* o = Object::find(id);
    if (!o) return nullptr;
    const ClassInfo* want = Registry::get().find(type);
    auto matches = [&](Component* c) {
        // A registered class also matches its derived classes; an unregistered one matches only
        // the exact C++ type.
        if (want) return c->class_info().is_a(want->name);
        return std::type_index(typeid(*c)) == type;
    };
    if (auto* c = dynamic_cast<Component*>(o)) {
        if (matches(c)) return c;
        // A component of another class stands for its owner, so the search goes on among its
        // siblings and the first match wins.
        o = &c->game_object();
    }
    if (auto* go = as_game_object(o)) {
        for (auto& c : go->components())
            if (matches(c.get())) return c.get();
    }
    return nullptr;
}
}  // namespace detail

}  // namespace engine

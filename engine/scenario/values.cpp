/*
 * Turns the words of a scenario step into engine values, moves values in and out of component
 * fields, and judges and prints what was found. Lookups of classes, fields, components and indexes
 * throw Failure when they find nothing. convert takes the wanted kind from a TypeDesc, such as the
 * one read_field hands back, while convert_like derives it from an existing value; compare then
 * sets two values against each other. References need care: a write wants the id of the right
 * component, but a comparison reduces both sides to the owning object. Remembered values arrive
 * through Context::recall, and nothing is stored here.
 */
#include "engine/scenario/values.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/text.h"
#include "engine/scenario/suggest.h"

namespace scenario {

using engine::TypeDesc;
using engine::TypeKind;
using engine::Value;

const engine::ClassInfo& class_named(const std::string& name) {
    const engine::ClassInfo* ci = engine::Registry::get().find(name);
    if (!ci) {
        std::vector<std::string> known;
        for (auto& c : engine::Registry::get().classes()) known.push_back(c->name);
        throw Failure("unknown class \"" + name + "\"" + did_you_mean(name, known));
    }
    return *ci;
}

// A close match wins. Without one the full field list is given, so for the fields speed and armour
// and a name like neither, the result is "; its fields: speed, armour". A class without fields
// yields an empty text.
std::string near_field(const engine::ClassInfo& ci, const std::string& name) {
    std::vector<std::string> known;
    for (auto& f : ci.fields) known.push_back(f.name);
    std::string near = did_you_mean(name, known);
    if (!near.empty() || known.empty()) return near;
    std::string all;
    for (auto& k : known) all += (all.empty() ? "" : ", ") + k;
    return "; its fields: " + all;
}
std::string near_op(const engine::ClassInfo& ci, const std::string& name) {
    std::vector<std::string> known;
    for (auto& o : ci.ops) known.push_back(o.name);
    return did_you_mean(name, known);
}
std::string near_static(const engine::ClassInfo& ci, const std::string& name) {
    std::vector<std::string> known;
    // Drops everything up to the first dot, so the bare name is what gets matched. A name without
    // a dot stays whole, because npos + 1 wraps to 0.
    for (auto& s : ci.statics) known.push_back(s.name.substr(s.name.find('.') + 1));
    return did_you_mean(name, known);
}

engine::Component& component_on(engine::GameObject& go, const std::string& cls) {
    // Resolving the class first means a misspelt class is reported as unknown, not as absent from
    // this object.
    const engine::ClassInfo& ci = class_named(cls);
    engine::Component* c = go.get_component(ci.name);
    if (!c) throw Failure(go.name + " has no " + ci.name);
    return *c;
}

const engine::FieldInfo& field_of(const engine::ClassInfo& ci, const std::string& field) {
    const engine::FieldInfo* f = ci.field(field);
    if (!f) throw Failure(ci.name + " has no field \"" + field + "\"" + near_field(ci, field));
    return *f;
}

// "Robot.speeds[2]" gives cls "Robot", name "speeds" and index 2: the name is first "speeds[2]", 9
// characters with the bracket at 6, so 9 - 6 - 2 = 1 character is parsed as the number. In a word
// without a dot both parts start out as the whole word.
Member split_member(const std::string& word) {
    Member m;
    size_t dot = word.find('.');
    m.cls = word.substr(0, dot);
    m.name = word.substr(dot + 1);
    size_t br = m.name.find('[');
    if (br != std::string::npos) {
        int32_t i = 0;
        engine::parse_int(std::string_view(m.name).substr(br + 1, m.name.size() - br - 2), i);
        m.index = i;
        m.name.resize(br);
    }
    return m;
}

namespace {
// The result refers into v, so v must outlive it.
const engine::ValueList& elements(const Value& v, const engine::FieldInfo& f) {
    if (!v.is<engine::ValueList>()) throw Failure(f.name + " is a " + f.type.name() + ", not an array: it takes no [i]");
    return v.as<engine::ValueList>();
}
void check_index(const engine::ValueList& l, const engine::FieldInfo& f, int index) {
    // The cast turns a negative index into a huge one, so a single test covers both ends: with 3
    // elements, 2 passes while 3 and -1 fail.
    if (static_cast<size_t>(index) >= l.size())
        throw Failure(f.name + "[" + std::to_string(index) + "] is out of range: " + f.name + " has " +
                      std::to_string(l.size()) + " elements");
}
}  // namespace

// A negative index means the whole value. With an index, type receives the element's type, and
// only after both checks pass, so a Failure leaves it untouched. The element is returned by value
// because the list dies with v.
Value read_field(const engine::Component& c, const engine::FieldInfo& f, int index, TypeDesc* type) {
    Value v = f.get(c);
    if (index < 0) {
        if (type) *type = f.type;
        return v;
    }
    const auto& l = elements(v, f);
    check_index(l, f, index);
    if (type) *type = *f.type.elem;
    return l[static_cast<size_t>(index)];
}

void write_field(engine::Component& c, const engine::FieldInfo& f, int index, const Value& v) {
    try {
        if (index < 0) {
            f.set(c, v);
            return;
        }
        // One element is changed by reading the whole list, replacing the element in a copy (auto
        // without & copies) and setting the whole list again. The index is checked before the set,
        // so a bad one leaves the field as it was.
        Value all = f.get(c);
        auto l = elements(all, f);
        check_index(l, f, index);
        l[static_cast<size_t>(index)] = v;
        f.set(c, Value(std::move(l)));
    } catch (const Failure&) {
        // Failure is itself a std::exception, so it must be caught first; otherwise the messages
        // about arrays and ranges would be wrapped in "cannot set".
        throw;
    } catch (const std::exception& e) {
        throw Failure("cannot set " + c.class_name() + "." + f.name + ": " + e.what());
    }
}

namespace {

bool number(const std::string& w, float& out) { return engine::parse_float(w, out); }

// Keeps empty pieces: "1,,2" gives three, and an empty word gives one empty piece, never an empty
// list. For the last piece p - start is far too large, and substr cuts it to what is left.
std::vector<std::string> split(const std::string& w, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t p = w.find(sep, start);
        out.push_back(w.substr(start, p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

[[noreturn]] void not_a(const std::string& word, const std::string& what) {
    throw Failure("\"" + word + "\" is not " + what);
}

// The flag picks the accepted counts and the message. "1,0.5,0" becomes (1, 0.5, 0) as a vector
// and (1, 0.5, 0, 1) as a colour, opaque by default; "1,2" is refused for both.
Value vector_value(const std::string& word, bool colour) {
    auto parts = split(word, ',');
    std::vector<float> n;
    for (auto& p : parts) {
        float f;
        if (!number(p, f)) not_a(word, colour ? "a colour (r,g,b or r,g,b,a)" : "a vector (x,y,z)");
        n.push_back(f);
    }
    if (!colour && n.size() == 3) return Value(engine::Vec3{n[0], n[1], n[2]});
    if (colour && (n.size() == 3 || n.size() == 4))
        return Value(engine::Vec4{n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.f});
    not_a(word, colour ? "a colour (r,g,b or r,g,b,a)" : "a vector (x,y,z)");
}

// A remembered value used where `type` is wanted: references follow to the component the type
// names, or to the object.
Value adapt_remembered(const Value& v, const TypeDesc& type, const Context& ctx) {
    // Values other than references pass through unconverted, whatever type asks for. In a
    // comparison references stay as they are too, since equal looks up the owning object itself.
    if (!v.is<engine::ObjRef>() || ctx.for_compare) return v;
    if (type.kind == TypeKind::Object) {
        engine::Object* o = engine::Object::find(v.as<engine::ObjRef>().id);
        // Only a component needs replacing by its owner. If the id is already a game object's, or
        // nothing is found for it, the cast gives null and v is returned unchanged.
        if (auto* c = dynamic_cast<engine::Component*>(o)) return Value(engine::ObjRef{c->game_object().id()});
    }
    if (type.kind == TypeKind::Component) {
        if (engine::Component* c = engine::detail::component_of(v.as<engine::ObjRef>().id, type.ref_type))
            return Value(engine::ObjRef{c->id()});
    }
    return v;
}

}  // namespace

Value convert(const std::string& word, const TypeDesc& type, const Context& ctx) {
    // A lone "@" is ordinary text, and so is an "@word" when the context has no recall function.
    if (word.size() > 1 && word[0] == '@' && ctx.recall) {
        if (const Value* v = ctx.recall(word.substr(1))) return adapt_remembered(*v, type, ctx);
        // A text may really begin with "@", so for strings an unknown name falls through and the
        // word itself becomes the value. Other kinds fail here.
        if (type.kind != TypeKind::String) throw Failure("nothing was remembered as " + word);
    }
    switch (type.kind) {
        case TypeKind::Bool: {
            bool b;
            if (!engine::parse_bool(word, b)) not_a(word, "true or false");
            return Value(b);
        }
        case TypeKind::Int: {
            int32_t i;
            if (!engine::parse_int(word, i)) not_a(word, "a whole number");
            return Value(i);
        }
        case TypeKind::Float: {
            float f;
            if (!number(word, f)) not_a(word, "a number");
            return Value(f);
        }
        case TypeKind::String: return Value(word);
        case TypeKind::Vec3: return vector_value(word, false);
        case TypeKind::Vec4: return vector_value(word, true);
        case TypeKind::Enum: {
            // The value of an enumeration is its position in enum_names. Names are tried first,
            // then a number within the list: with three names "2" is accepted and "3" is refused.
            const auto& names = *type.enum_names;
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == word) return Value(static_cast<int32_t>(i));
            int32_t i;
            if (engine::parse_int(word, i) && i >= 0 && static_cast<size_t>(i) < names.size()) return Value(i);
            std::string list;
            for (auto& n : names) list += (list.empty() ? "" : ", ") + n;
            not_a(word, "one of " + list);
        }
        case TypeKind::Object:
        case TypeKind::Component: {
            if (word == "none") return Value(engine::ObjRef{});
            engine::GameObject& go = resolve_object(ctx.engine(), word, ctx.recall);
            // A comparison needs just the owning object, so a missing component is no error there.
            // A write goes on to find the component of the field's class and fails without one.
            if (type.kind == TypeKind::Object || ctx.for_compare) return Value(engine::ObjRef{go.id()});
            engine::Component* c = engine::detail::component_of(go.id(), type.ref_type);
            if (!c) throw Failure(go.name + " has no " + type.name());
            return Value(engine::ObjRef{c->id()});
        }
        case TypeKind::Asset: {
            if (word == "none") return Value(std::shared_ptr<engine::Asset>());
            if (type.asset == engine::AssetKind::Clip) return Value(std::static_pointer_cast<engine::Asset>(engine::assets::clip(word)));
            if (type.asset == engine::AssetKind::Sprite)
                return Value(std::static_pointer_cast<engine::Asset>(engine::assets::sprite(word)));
            return Value(std::static_pointer_cast<engine::Asset>(engine::assets::texture(word)));
        }
        case TypeKind::Array: {
            engine::ValueList l;
            // Needed before the split, which would turn an empty word into one empty element.
            if (word.empty() || word == "none") return Value(std::move(l));
            // Vectors use commas inside, so their arrays are separated by semicolons:
            // "1,2,3;4,5,6" is two vectors, while "1,2,3" for numbers is three elements. Each
            // piece goes through convert again and follows the same rules as a single word.
            bool vectors = type.elem->kind == TypeKind::Vec3 || type.elem->kind == TypeKind::Vec4;
            for (auto& part : split(word, vectors ? ';' : ',')) l.push_back(convert(part, *type.elem, ctx));
            return Value(std::move(l));
        }
        case TypeKind::Call: throw Failure("a bound call cannot be written in a scenario");
    }
    throw Failure("cannot convert \"" + word + "\"");
}

// Whole numbers are read as Float as well, so an integer result can be compared with "2.5"; equal
// and compare accept the mixed pair.
Value convert_like(const std::string& word, const Value& like, const Context& ctx) {
    TypeDesc t;
    if (like.is<bool>()) t.kind = TypeKind::Bool;
    else if (like.is<int32_t>() || like.is<float>()) t.kind = TypeKind::Float;
    else if (like.is<engine::Vec3>()) t.kind = TypeKind::Vec3;
    else if (like.is<engine::Vec4>()) t.kind = TypeKind::Vec4;
    else if (like.is<engine::ObjRef>()) t.kind = TypeKind::Object;
    else if (like.is<std::shared_ptr<engine::Asset>>()) {
        // Assets compare by name.
        if (word == "none") return Value(std::shared_ptr<engine::Asset>());
        // Builds an asset that carries only the name, without loading anything, which is enough
        // because equal looks at names.
        return Value(std::make_shared<engine::Asset>(word));
    } else if (like.is_none()) {
        if (word == "none") return Value();
        t.kind = TypeKind::String;
    } else {
        t.kind = TypeKind::String;
    }
    // The caller's context is const, so the flag is set on a copy and references come out as
    // objects.
    Context c = ctx;
    c.for_compare = true;
    return convert(word, t, c);
}

namespace {

bool as_number(const Value& v, double& out) {
    if (v.is<int32_t>()) return out = v.as<int32_t>(), true;
    if (v.is<float>()) return out = v.as<float>(), true;
    return false;
}

bool close_enough(double a, double b) {
    // The tolerance is 4e-7 for values up to 1 and grows with the larger value beyond that: at
    // 1000 it is 0.0004, so 1000.0003 still matches.
    double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 4e-7 * scale;
}

// An empty value and a reference to something no longer found both give 0, so a dangling reference
// equals none. Any other kind gives the largest id, which keeps it apart from that 0.
engine::ObjectId target_object(const Value& v) {
    if (v.is_none()) return 0;
    if (!v.is<engine::ObjRef>()) return ~0ull;
    engine::Object* o = engine::Object::find(v.as<engine::ObjRef>().id);
    if (auto* c = dynamic_cast<engine::Component*>(o)) return c->game_object().id();
    return o ? o->id() : 0;
}

bool equal(const Value& a, const Value& b) {
    double x, y;
    // Two integers must match exactly; one float on either side is enough to bring in the
    // tolerance.
    if (as_number(a, x) && as_number(b, y)) return (a.is<float>() || b.is<float>()) ? close_enough(x, y) : x == y;
    // One reference is enough to take this path, so that a reference can be compared with an empty
    // value.
    if (a.is<engine::ObjRef>() || b.is<engine::ObjRef>()) return target_object(a) == target_object(b);
    if (a.is<engine::Vec3>() && b.is<engine::Vec3>()) {
        auto p = a.as<engine::Vec3>(), q = b.as<engine::Vec3>();
        return close_enough(p.x, q.x) && close_enough(p.y, q.y) && close_enough(p.z, q.z);
    }
    if (a.is<engine::Vec4>() && b.is<engine::Vec4>()) {
        auto p = a.as<engine::Vec4>(), q = b.as<engine::Vec4>();
        return close_enough(p.x, q.x) && close_enough(p.y, q.y) && close_enough(p.z, q.z) && close_enough(p.w, q.w);
    }
    if (a.is<engine::ValueList>() && b.is<engine::ValueList>()) {
        auto& p = a.as<engine::ValueList>();
        auto& q = b.as<engine::ValueList>();
        if (p.size() != q.size()) return false;
        // Elements are compared in order by equal itself, so floats inside lists get the same
        // tolerance.
        for (size_t i = 0; i < p.size(); ++i)
            if (!equal(p[i], q[i])) return false;
        return true;
    }
    if (a.is<std::shared_ptr<engine::Asset>>() || b.is<std::shared_ptr<engine::Asset>>()) {
        // Two distinct asset objects with the same name are equal. A null asset and a value that
        // is no asset both count as nameless.
        auto name = [](const Value& v) -> std::string {
            if (!v.is<std::shared_ptr<engine::Asset>>() || !v.as<std::shared_ptr<engine::Asset>>()) return "";
            return v.as<std::shared_ptr<engine::Asset>>()->name;
        };
        return name(a) == name(b);
    }
    return a == b;
}

}  // namespace

// == and != work for mixed kinds, but ordering needs two numbers or two texts. Ordering has no
// tolerance, and texts go character by character, so "10" comes before "9". The last return stands
// for >= without testing op, so op must already be one of the six.
bool compare(const Value& found, const std::string& op, const Value& expected) {
    if (op == "==") return equal(found, expected);
    if (op == "!=") return !equal(found, expected);
    double a, b;
    int order;
    if (as_number(found, a) && as_number(expected, b)) {
        order = a < b ? -1 : a > b ? 1 : 0;
    } else if (found.is<std::string>() && expected.is<std::string>()) {
        order = found.as<std::string>().compare(expected.as<std::string>());
    } else {
        throw Failure(op + " compares numbers and texts only; found " + show(found));
    }
    if (op == "<") return order < 0;
    if (op == "<=") return order <= 0;
    if (op == ">") return order > 0;
    return order >= 0;
}

std::string show(const Value& v, const TypeDesc* type) {
    if (type && type->kind == TypeKind::Enum && v.is<int32_t>()) {
        int32_t i = v.as<int32_t>();
        // A number outside the list of names is left to engine::describe below.
        if (i >= 0 && static_cast<size_t>(i) < type->enum_names->size()) return (*type->enum_names)[static_cast<size_t>(i)];
    }
    if (type && type->kind == TypeKind::Array && v.is<engine::ValueList>()) {
        std::string s = "[";
        auto& l = v.as<engine::ValueList>();
        // Passing on the element type lets enumerations inside an array appear by name too.
        for (size_t i = 0; i < l.size(); ++i) s += (i ? ", " : "") + show(l[i], type->elem.get());
        return s + "]";
    }
    return engine::describe(v);
}

}  // namespace scenario

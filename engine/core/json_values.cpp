// Scene-file JSON to field values.
#include "engine/core/scene_loader.h"

#include "engine/core/assets.h"

namespace engine {

using nlohmann::json;

// The declared type, not the shape of the JSON, decides how j is read, and a mismatch throws
// std::invalid_argument. Array elements and the parts of a bound call go through this function
// again, so the same checks hold at every depth.
Value json_to_value(const json& j, const TypeDesc& type, const PathResolver& resolve) {
    // Never returns: the Value result type only lets callers write "return fail(...)".
    auto fail = [&](const std::string& want) -> Value {
        throw std::invalid_argument("expected " + want + ", got " + j.dump());
    };
    // Checks a single component, so for [1, "a", 2] the message quotes "a" and not the whole
    // array.
    auto number = [&](const json& x) -> float {
        if (!x.is_number()) throw std::invalid_argument("expected a number, got " + x.dump());
        return x.get<float>();
    };
    switch (type.kind) {
        case TypeKind::Bool:
            if (!j.is_boolean()) return fail("true or false");
            return Value(j.get<bool>());
        case TypeKind::Int:
            // The JSON library stores 3.0 as a floating-point number, so it is refused here, while
            // Float below accepts both 3 and 3.0.
            if (!j.is_number_integer()) return fail("an integer");
            return Value(j.get<int32_t>());
        case TypeKind::Float:
            if (!j.is_number()) return fail("a number");
            return Value(j.get<float>());
        case TypeKind::String:
            if (!j.is_string()) return fail("a string");
            return Value(j.get<std::string>());
        case TypeKind::Vec3:
            if (!j.is_array() || j.size() != 3) return fail("[x, y, z]");
            return Value(Vec3{number(j[0]), number(j[1]), number(j[2])});
        case TypeKind::Vec4:
            if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return fail("[r, g, b, a]");
            // Three components are enough: [1, 0, 0] becomes (1, 0, 0, 1), which as a colour is
            // opaque.
            return Value(Vec4{number(j[0]), number(j[1]), number(j[2]), j.size() == 4 ? number(j[3]) : 1.f});
        case TypeKind::Enum: {
            // A number is taken as the value itself. A name, matched exactly, becomes its index:
            // with the names A, B, C, "C" gives 2.
            if (j.is_number_integer()) return Value(j.get<int32_t>());
            if (!j.is_string()) return fail("a name");
            auto& names = *type.enum_names;
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == j.get<std::string>()) return Value(static_cast<int32_t>(i));
            return fail("one of the names of the enumeration");
        }
        case TypeKind::Object:
        case TypeKind::Component: {
            // null is a valid way to refer to nothing and skips the resolver, whereas a path that
            // the resolver cannot find is an error.
            if (j.is_null()) return Value(ObjRef{});
            if (!j.is_string()) return fail("a path");
            auto r = resolve(j.get<std::string>(), type);
            if (!r) throw std::invalid_argument("unresolved path \"" + j.get<std::string>() + "\"" +
                                                (type.kind == TypeKind::Component ? " to a " + type.name() : ""));
            return Value(*r);
        }
        // Each kind is stored as a pointer to the base Asset, so the Value holds the same type
        // whichever lookup ran. Kinds other than Clip and Sprite are looked up as textures.
        case TypeKind::Asset: {
            if (j.is_null()) return Value(std::shared_ptr<Asset>());
            if (!j.is_string()) return fail("an asset name");
            auto name = j.get<std::string>();
            if (type.asset == AssetKind::Clip) return Value(std::static_pointer_cast<Asset>(assets::clip(name)));
            if (type.asset == AssetKind::Sprite) return Value(std::static_pointer_cast<Asset>(assets::sprite(name)));
            return Value(std::static_pointer_cast<Asset>(assets::texture(name)));
        }
        case TypeKind::Array: {
            if (!j.is_array()) return fail("an array");
            ValueList l;
            // One bad element throws and so rejects the whole array.
            for (auto& e : j) l.push_back(json_to_value(e, *type.elem, resolve));
            return Value(std::move(l));
        }
        case TypeKind::Call: {
            if (!j.is_object()) return fail("{\"target\", \"class\", \"op\", \"arg\"}");
            TypeDesc obj;
            obj.kind = TypeKind::Object;
            // A missing "target" reads as null and gives an empty reference, not an error.
            Value target = json_to_value(j.value("target", json()), obj, resolve);
            std::string cls = j.value("class", "");
            std::string opname = j.value("op", "");
            const ClassInfo* ci = Registry::get().find(cls);
            if (!ci) throw std::invalid_argument("bound call to unknown class \"" + cls + "\"");
            // A button binds the overload that takes what it passes: one argument or none.
            const OpInfo* op = ci->op(opname, j.contains("arg") ? 1 : 0);
            // Falls back to the name alone when no overload has that argument count, for example
            // when "arg" is absent but the operation takes one parameter.
            if (!op) op = ci->op(opname);
            if (!op) throw std::invalid_argument("bound call to unknown operation " + cls + "." + opname);
            // Past this check there is at most one parameter, so params[0] is the only one to
            // convert.
            if (op->params.size() > 1)
                throw std::invalid_argument("bound call " + cls + "." + opname + " takes more than one argument");
            Value arg;
            // Without "arg", a one-argument call gets its argument when raised (an event's text).
            if (op->params.size() == 1 && j.contains("arg")) {
                arg = json_to_value(j["arg"], op->params[0], resolve);
            }
            // The order is fixed: target, class, operation, argument. The last stays a default
            // Value when none was given.
            return Value(ValueList{target, Value(cls), Value(opname), arg});
        }
    }
    return {};
}

}  // namespace engine

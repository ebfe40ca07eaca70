// A reflected value: what a field holds, what an operation takes or answers, what a scene file or a
// scenario line gives. References hold an id (never a pointer), assets a shared pointer.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

struct ObjRef {
    ObjectId id = 0;
    bool operator==(const ObjRef&) const = default;
};

struct Value;
using ValueList = std::vector<Value>;

struct Value {
    std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Vec4, ObjRef, std::shared_ptr<Asset>,
                 ValueList>
        v;

    Value() = default;
    Value(bool b) : v(b) {}
    Value(int32_t i) : v(i) {}
    Value(float f) : v(f) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(Vec3 x) : v(x) {}
    Value(Vec4 x) : v(x) {}
    Value(ObjRef r) : v(r) {}
    Value(std::shared_ptr<Asset> a) : v(std::move(a)) {}
    Value(ValueList l) : v(std::move(l)) {}

    bool is_none() const { return std::holds_alternative<std::monostate>(v); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(v);
    }
    template <class T>
    const T& as() const {
        return std::get<T>(v);
    }
    bool operator==(const Value& o) const;
};

// A text form for messages: numbers as the game prints them, references by object name.
std::string describe(const Value& v);

}  // namespace engine

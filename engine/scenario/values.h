// Scenario words as reflected values and back: conversion by the target's type, comparison with
// the language's operators, and the text that failure messages show.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/scenario/paths.h"

namespace scenario {

// A scenario step that did not hold. `missing` marks "the path names nothing" so `expect exists`
// can tell it from other faults.
struct Failure : std::runtime_error {
    explicit Failure(const std::string& what, bool missing = false) : std::runtime_error(what), missing(missing) {}
    bool missing;
};

const engine::ClassInfo& class_named(const std::string& name);
// "; did you mean ..." for a name the class has none of: fields, operations, class-level values.
std::string near_field(const engine::ClassInfo& ci, const std::string& name);
std::string near_op(const engine::ClassInfo& ci, const std::string& name);
std::string near_static(const engine::ClassInfo& ci, const std::string& name);
// The first component of the class (or a class derived from it) on the object.
engine::Component& component_on(engine::GameObject& go, const std::string& cls);
const engine::FieldInfo& field_of(const engine::ClassInfo& ci, const std::string& field);

// "Class.field[i]" split up; index -1 when there is none.
struct Member {
    std::string cls, name;
    int index = -1;
};
Member split_member(const std::string& word);

// A field's value, or one element of it when `index` >= 0; the type of what was read.
engine::Value read_field(const engine::Component& c, const engine::FieldInfo& f, int index, engine::TypeDesc* type);
void write_field(engine::Component& c, const engine::FieldInfo& f, int index, const engine::Value& v);

struct Context {
    std::function<engine::Engine&()> engine;  // made on demand: only paths need it
    Recall recall;
    // For comparisons a reference is written as the object it belongs to, whatever component
    // the field holds; for writes it must name the component of the field's class.
    bool for_compare = false;
};

// The word as a value of `type`. Throws Failure.
engine::Value convert(const std::string& word, const engine::TypeDesc& type, const Context& ctx);
// The word as a value of the same kind as `like` (an operation's result, a stored setting).
engine::Value convert_like(const std::string& word, const engine::Value& like, const Context& ctx);

// OP is one of == != < <= > >=. Numbers compare numerically (floats for == and != within a few
// units in the last place), references by the object they point at. Throws Failure when the
// operator does not apply to the kind of value.
bool compare(const engine::Value& found, const std::string& op, const engine::Value& expected);

// "3", "1.5", "true", "\"text\"", "robo", "none", "1,2,3"; enumerations by name when the type says.
std::string show(const engine::Value& v, const engine::TypeDesc* type = nullptr);

}  // namespace scenario

// Scenario paths: how a command names a scene object.
//
//   NAME  A/B/C  #TAG  #TAG[i]  %Class  %Class[i]  @REMEMBERED
//   then any of  /child  /[i]  :Class.field  :Class.field[i]
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace scenario {

struct PathStep {
    enum Kind { Child, ChildIndex, Field } kind = Child;
    std::string name;  // child name, or the class of a field step
    std::string field;
    int index = -1;    // ChildIndex, or the element of an array field (-1: none)
    size_t end = 0;    // where the step ends in the text, for messages
};

struct ParsedPath {
    enum Head { Name, Tag, Class, Remembered } head = Name;
    std::string text;  // the whole path
    std::string key;   // name, tag, class or remembered name
    int index = -1;    // #TAG[i], %Class[i]
    size_t head_end = 0;
    std::vector<PathStep> steps;
};

// Throws std::invalid_argument naming what is wrong.
ParsedPath parse_path(std::string_view text);

// What a remembered name stands for, or null when nothing was remembered under it.
using Recall = std::function<const engine::Value*(const std::string& name)>;

// Where a path ends: an object, or, for an operand whose last step reads a field that is not a
// reference (a clip, say), that field's value.
struct Resolved {
    engine::GameObject* object = nullptr;
    bool is_value = false;
    engine::Value value;
    engine::TypeDesc type;
};

// Throw Failure (values.h); `missing` is set when the path names nothing that exists now.
engine::GameObject& resolve_object(engine::Engine& e, const std::string& path, const Recall& recall);
Resolved resolve_operand(engine::Engine& e, const std::string& path, const Recall& recall);
// What each path ends on, as resolve_object answers it, or null where that throws; the paths that
// start with a name share one pass over the scene's objects.
void resolve_objects(engine::Engine& e, const std::vector<const ParsedPath*>& paths, const Recall& recall,
                     std::vector<engine::GameObject*>& out);

}  // namespace scenario

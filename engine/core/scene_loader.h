// Scene files: JSON, checked completely before anything is built.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace engine {

struct SceneLoadError : std::runtime_error {
    explicit SceneLoadError(std::vector<std::string> problems);
    std::vector<std::string> problems;  // "file: object path: component: field: what"
};

// Converts a JSON value to a field's Value. `resolve` answers the id of the object or component a
// path names, or nothing when it names none; it is also used for template names.
using PathResolver = std::function<std::optional<ObjRef>(const std::string& path, const TypeDesc& type)>;
Value json_to_value(const nlohmann::json& j, const TypeDesc& type, const PathResolver& resolve);

// Loads keep each scene file's parsed tree for as long as the file holds the same bytes; this drops
// what is kept, so that the next load parses again (a first load in a benchmark, say).
void clear_scene_file_cache();

class Engine;
// Reads, checks and builds `file` of `scenes_dir` into a scene of `e` that is never made active,
// then deletes it; throws SceneLoadError with every problem found.
void check_scene_file(Engine& e, const std::string& scenes_dir, const std::string& file);

// Checks every scene of the build order; one line per problem.
std::vector<std::string> check_scenes(const std::string& scenes_dir);

}  // namespace engine

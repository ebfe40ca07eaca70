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

// Limits of what one scene may expand to, so that a file cannot exhaust the stack, the memory or
// the time of a load. Objects and bytes count every include each time it is included.
inline constexpr int kMaxSceneDepth = 1000;             // levels of objects, the top level being 1
inline constexpr size_t kMaxSceneObjects = 100'000;     // objects (templates included)
inline constexpr size_t kMaxSceneBytes = size_t{64} << 20;  // bytes of the files read
// Problems reported at most; the rest are counted in one last line.
inline constexpr size_t kMaxSceneProblems = 100;

struct SceneLoadError : std::runtime_error {
    // A problem found more than once is kept once, with its count: "... (12 times)".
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

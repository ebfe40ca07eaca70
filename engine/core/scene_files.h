// Scene files as text and parsed trees, and the build order of a scene folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// The whole file; nothing when it cannot be opened or read to its end.
std::optional<std::string> read_text(const std::string& path);

// The parsed tree of `text`, the contents of `path`, shared with every load of the same bytes;
// throws what nlohmann::json::parse throws.
using SceneTree = std::shared_ptr<const nlohmann::json>;
SceneTree parse_scene_file(const std::string& path, std::string text);

// build.json of a scene folder: {"scenes": [...]} or a bare list of scene names.
struct BuildOrder {
    bool readable = false;        // the file could be read
    std::string error;            // why it is not a list of names; the names before the fault are kept
    std::vector<std::string> scenes;
};
BuildOrder read_build_order(const std::string& scenes_dir);

}  // namespace engine

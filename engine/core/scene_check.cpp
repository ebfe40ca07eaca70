// Checking every scene of a folder's build order without running any.
#include "engine/core/engine.h"
#include "engine/core/scene_files.h"
#include "engine/core/scene_loader.h"

namespace engine {

std::vector<std::string> check_scenes(const std::string& scenes_dir) {
    std::vector<std::string> problems;
    BuildOrder b = read_build_order(scenes_dir);
    if (!b.readable) return {scenes_dir + "/build.json: cannot be read"};
    // Names read before the fault are in b.scenes, but none of them is checked.
    if (!b.error.empty()) return {scenes_dir + "/build.json: bad JSON: " + b.error};
    const std::vector<std::string>& order = b.scenes;
    for (auto& name : order) {
        EngineConfig cfg;
        cfg.scenes_dir = scenes_dir;
        try {
            // Each scene gets its own engine, made inside the try, so an exception from its
            // constructor is reported too and the loop goes on.
            Engine e(cfg);
            check_scene_file(e, scenes_dir, name + ".json");
        } catch (const SceneLoadError& err) {
            problems.insert(problems.end(), err.problems.begin(), err.problems.end());
        } catch (const std::exception& err) {
            problems.push_back(name + ".json: " + err.what());
        }
    }
    return problems;
}

}  // namespace engine

// A headless engine on the viewer's test scenes (or the game's), stepped at fixed frames, with the
// layout the window would draw on a 1280 x 720 window.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "engine/core/reflect.h"
#include "engine/input/input.h"
#include "viewer/layout.h"

namespace viewer_test {

inline std::string viewer_scenes() { return std::string(RS_SOURCE_DIR) + "/tests/data/scenes/viewer"; }
inline std::string game_scenes() { return std::string(RS_SOURCE_DIR) + "/scenes"; }

inline std::string fresh_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "roboshift-viewer-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    return tmpl;
}

inline engine::EngineConfig config(const std::string& scenes, const std::string& data) {
    engine::EngineConfig c;
    c.scenes_dir = scenes;
    c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    c.data_dir = data;
    c.throwaway_data = true;
    return c;
}

// Everything a fresh start of the application has; the engine itself is made by each test.
struct Fresh {
    std::string data = fresh_dir();
    Fresh() {
        engine::journal().clear();
        engine::Registry::get().reset_statics();
        engine::input::reset();
    }
    ~Fresh() {
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
};

struct ViewerTest : ::testing::Test {
    static constexpr double kFrame = 1.0 / 60;
    static constexpr int kW = 1280, kH = 720;
    Fresh fresh;
    engine::Engine e{config(viewer_scenes(), fresh.data)};

    // As `load` does: the scene, then its first frame.
    void load(const std::string& scene) {
        e.load_now(scene);
        e.frame(kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }
    engine::GameObject& at(const std::string& path) {
        for (engine::GameObject* r : e.roots()) {
            size_t slash = path.find('/');
            if (r->name != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return *r;
            if (engine::Transform* t = r->transform().find(path.substr(slash + 1))) return t->game_object();
        }
        throw std::out_of_range("no object " + path);
    }
    const viewer::UiItem& item(const viewer::Layout& l, const std::string& path) {
        const viewer::UiItem* it = l.find(at(path).id());
        if (!it) throw std::out_of_range("nothing laid out for " + path);
        return *it;
    }
};

}  // namespace viewer_test

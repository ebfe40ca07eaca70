// A running engine over the game's own scenes, with the player rig and the combat world replaced
// by a small stand-in: a tagged main camera with its follow behaviour, the car controls and the
// mission view point. So these tests see the mission flow alone.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "tests/support/scene_probe.h"

namespace missiontest {

namespace fs = std::filesystem;

inline constexpr const char* kStandInRig = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera",
   "components": [{"type": "Camera"}, {"type": "SmoothFollow", "fields": {"playercam": "PlayerCam"}}]},
  {"name": "PlayerCam", "position": [0, 2, -5]},
  {"name": "Player", "children": [
    {"name": "robotleopard", "children": [{"name": "LeopardCam", "position": [0, 2, -3]}]}]},
  {"name": "RCC_CANVAS", "active": false}
]})";

class Game : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;

    Game() {
        std::string tmpl = (fs::temp_directory_path() / "rs-missions-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
        dir_ = tmpl;
        fs::copy(fs::path(RS_SOURCE_DIR) / "scenes", dir_ / "scenes", fs::copy_options::recursive);
        std::ofstream(dir_ / "scenes/parts/player_rig.json") << kStandInRig;
        std::ofstream(dir_ / "scenes/parts/combat_world.json") << R"({"objects": []})";
        engine::Registry::get().reset_statics();
        engine::EngineConfig c;
        c.scenes_dir = (dir_ / "scenes").string();
        c.data_dir = (dir_ / "data").string();
        c.assets_dir = (dir_ / "assets").string();
        engine_ = std::make_unique<engine::Engine>(c);
        engine::journal().clear();
    }
    ~Game() override {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    engine::Engine& e() { return *engine_; }

    // Loads a scene and runs its first frame.
    void load(int build_index) {
        e().load_now("#" + std::to_string(build_index));
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e().frame(kFrame);
    }
    // Frames until `seconds` of real time have passed (whatever the time scale).
    void run(double seconds) { frames(static_cast<int>(seconds * 60 + 0.5)); }

    // "A/B/C" from the scene root, inactive objects included.
    engine::GameObject& obj(const std::string& path) { return rs_test::object_at(e(), path); }
    template <class T>
    T& comp(const std::string& path) {
        return rs_test::component_at<T>(e(), path);
    }
    bool active(const std::string& path) { return obj(path).active_self(); }
    std::string text(const std::string& path) { return comp<engine::Text>(path).text; }
    void click(const std::string& path) { comp<engine::Button>(path).click(); }

    engine::platform::SettingsStore& prefs() { return engine::platform::prefs(); }

    void mark() { mark_ = engine::journal().size(); }
    std::vector<std::string> journal(engine::JournalKind kind) const { return rs_test::journal_texts(kind, mark_); }
    std::vector<std::string> logs() const { return journal(engine::JournalKind::Log); }
    std::vector<std::string> errors() const { return journal(engine::JournalKind::Error); }
    std::vector<std::string> events() const { return journal(engine::JournalKind::Analytics); }
    std::vector<std::string> sounds() const { return journal(engine::JournalKind::Sound); }

private:
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    size_t mark_ = 0;
};

}  // namespace missiontest

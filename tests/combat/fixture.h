// Engines for the combat tests: the arena (a small scene of cars, guns and a stand-in player with
// the controller switched off, so only combat code runs) and the game's own gameplay scenes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "tests/support/scene_probe.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "tests/support/private_dir.h"

namespace combattest {

inline engine::EngineConfig config(const std::string& scenes_dir) {
    engine::EngineConfig c;
    c.scenes_dir = scenes_dir;
    c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    c.data_dir = rs_test::process_dir().str("data");
    return c;
}

class EngineTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;

    explicit EngineTest(const std::string& scenes_dir) : e(prepare(config(scenes_dir))) {}

    engine::Engine e;

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }
    // Frames until `s` seconds of game time have passed at time scale 1.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    double now() const { return const_cast<engine::Engine&>(e).time().time; }

    // "A/B/C" from the scene root, inactive objects included.
    engine::GameObject& obj(std::string_view path) { return rs_test::object_at(e, path); }
    template <class T>
    T& comp(std::string_view path) {
        return rs_test::component_at<T>(e, path);
    }
    engine::GameObject& templ(std::string_view name) {
        engine::GameObject* t = e.active_scene()->find_template(name);
        if (!t) throw std::out_of_range("no template " + std::string(name));
        return *t;
    }
    // Live objects made from copies of the template, every object of each copy's hierarchy.
    std::vector<engine::GameObject*> spawned(std::string_view name) {
        const engine::ObjectId id = templ(name).id();
        std::vector<engine::GameObject*> out;
        e.for_each_object([&](engine::GameObject& go) {
            if (go.template_origin() == id) out.push_back(&go);
        });
        return out;
    }
    engine::GameObject& spawn(std::string name, engine::Vec3 at = {}) {
        engine::GameObject& go = e.create_object(std::move(name));
        go.transform().set_position(at);
        return go;
    }

    void mark() { mark_ = engine::journal().size(); }
    std::vector<std::string> journal(engine::JournalKind kind) const { return rs_test::journal_texts(kind, mark_); }
    size_t count(engine::JournalKind kind, std::string_view text) const {
        return rs_test::journal_count(kind, text, mark_);
    }
    std::vector<std::string> errors() const { return rs_test::journal_texts(engine::JournalKind::Error); }

private:
    static engine::EngineConfig prepare(engine::EngineConfig c) {
        engine::Registry::get().reset_statics();
        engine::journal().clear();
        engine::random::clear_queue();
        engine::random::seed(1);
        engine::input::reset();
        engine::gui::set_screen_size(1280, 720);
        return c;
    }
    size_t mark_ = 0;
};

// The arena loaded and its first frame run.
class Arena : public EngineTest {
protected:
    Arena() : EngineTest(std::string(RS_SOURCE_DIR) + "/tests/combat/scenes") {
        e.load_now("arena");
        frames(1);
    }
};

// A gameplay scene of the game; loaded by each test after it has set the level.
class Game : public EngineTest {
protected:
    Game() : EngineTest(std::string(RS_SOURCE_DIR) + "/scenes") {}
    void load(const std::string& scene) {
        e.load_now(scene);
        frames(1);
    }
};

}  // namespace combattest

// A running engine over small scenes of the test's own, with a private copy of the packaged
// files, so a test can add files inside or beside the assets folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "engine/core/log.h"
#include "tests/support/scene_probe.h"

namespace consenttest {

namespace fs = std::filesystem;

// Gives each test its own temporary folder and at most one engine running over it. The constructor
// copies the assets, start() writes the scenes and builds the engine, and load() and frames() then
// move it on in steps of 1/60 s. Everything that goes through e() needs start() to have run, since
// the engine pointer is null before that. mark() sets the journal position from which logs and
// errors are read.
class Game : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;

    Game() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/rs-consent-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
        dir_ = tmpl;
        fs::create_directories(dir_ / "scenes");
        fs::copy(fs::path(RS_SOURCE_DIR) / "assets", dir_ / "assets", fs::copy_options::recursive);
        // The journal keeps every line; the push tests write thousands.
        engine::log::set_sink([](engine::log::Level, std::string_view) {});
    }
    ~Game() override {
        // The engine goes first, while its folder still exists and the quiet log sink is still in
        // place.
        engine_.reset();
        engine::log::set_sink(nullptr);
        std::error_code ec;
        // With an error code the removal reports a failure without throwing, which matters in a
        // destructor.
        fs::remove_all(dir_, ec);
    }

    // Scenes in build order, by name and content; then the engine starts.
    void start(const std::vector<std::pair<std::string, std::string>>& scenes, std::string platform = "desktop",
               bool deterministic = true) {
        engine_.reset();  // one engine at a time
        std::string order;
        for (const auto& [name, json] : scenes) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the engine reads it. Scenes Start and Screen give the order "Start",
            // "Screen". Names are inserted without escaping.
            std::ofstream(dir_ / "scenes" / (name + ".json")) << json;
            order += (order.empty() ? "\"" : ", \"") + name + "\"";
        }
        std::ofstream(dir_ / "scenes/build.json") << "{\"scenes\": [" << order << "]}";
        engine::Registry::get().reset_statics();
        engine::EngineConfig c;
        c.scenes_dir = (dir_ / "scenes").string();
        c.data_dir = (dir_ / "data").string();
        c.assets_dir = (dir_ / "assets").string();
        c.platform = std::move(platform);
        c.deterministic = deterministic;
        engine_ = std::make_unique<engine::Engine>(c);
        // Drops what the engine's construction logged. mark_ keeps its old value, so call mark()
        // again after a restart.
        engine::journal().clear();
    }

    engine::Engine& e() { return *engine_; }
    const fs::path& root() const { return dir_; }
    fs::path assets() const { return dir_ / "assets"; }

    void load(const std::string& name) {
        e().load_now(name);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e().frame(kFrame);
    }

    engine::GameObject& obj(const std::string& path) { return rs_test::object_at(e(), path); }
    template <class T>
    T& comp(const std::string& path) {
        return rs_test::component_at<T>(e(), path);
    }

    void mark() { mark_ = engine::journal().size(); }
    std::vector<std::string> logs() const { return rs_test::journal_texts(engine::JournalKind::Log, mark_); }
    std::vector<std::string> errors() const { return rs_test::journal_texts(engine::JournalKind::Error, mark_); }
    size_t errors_with(const std::string& text) const {
        return rs_test::journal_count(engine::JournalKind::Error, text, mark_);
    }

private:
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    size_t mark_ = 0;
};

// Creates missing parent folders and replaces an existing file; binary mode keeps the bytes as
// given.
inline void write_file(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace consenttest

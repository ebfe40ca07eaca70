// `roboshift demo`: plays scenarios/demo.scn headless and tells a person what happens.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>


#include "app/command.h"
#include "engine/core/scene_files.h"
#include "engine/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;

// Handed to run_file, which narrates through line(). It remembers the time of the latest line so
// that the closing message can carry the same stamp.
class Printer : public scenario::Narrator {
public:
    void line(double real_time, const std::string& text) override {
        char stamp[32];
        // One decimal is kept, so 12.34 gives "[12.3s] ". snprintf bounds the write to the buffer,
        // whatever the size of the number.
        std::snprintf(stamp, sizeof stamp, "[%.1fs] ", real_time);
        // Flushed line by line so that the story can be followed as it happens, even when the
        // output goes through a pipe and would otherwise be held back.
        std::cout << stamp << text << "\n" << std::flush;
        last_ = real_time;
    }
    double last() const { return last_; }

private:
    // Stays 0 when nothing was narrated, and the closing line is then stamped 0.0s.
    double last_ = 0;
};

// Whether any scene build.json lists has its file in `dir`.
bool has_loadable_scene(const fs::path& dir) {
    // The build order gives names without an extension, so a scene "Menu" is looked for as
    // Menu.json. The first one found settles the answer; an empty order gives false.
    for (auto& s : engine::read_build_order(dir.string()).scenes)
        if (fs::exists(dir / (s + ".json"))) return true;
    return false;
}

}  // namespace

static app::CommandRegistrar reg("demo", [](CLI::App& root, app::CommonOptions& common) {
    auto file = std::make_shared<std::string>();
    auto* cmd = root.add_subcommand(
        "demo",
        "Play the journey of a new player headless and narrate it (scenarios/demo.scn): the first run's consent "
        "screen, the main menu, the city selection, the first mission screen and its loading, the first mission won, "
        "the next level, home, the reward scene (a wheel spin paying through its 2D contacts, a rewarded video and "
        "the exchange it unlocks), then a second start of the application on the same data folder (consent skipped, "
        "progress kept, the second mission open); it ends with a summary of scenes, missions, balances, analytics "
        "events and errors");
    cmd->footer(
        "Every step is a real button click, the mission's hits are real physics contacts and the settings store is a "
        "fresh data folder's (or --data DIR). Exit status 0 when the journey reaches its end, 1 with the step that "
        "stopped it.");
    app::add_common_options(*cmd, common);
    cmd->add_option("--scenario", *file, "Play this scenario instead of scenarios/demo.scn")
        ->type_name("FILE")
        ->check(CLI::ExistingFile.description(""));
    // The callback runs after this registration lambda has returned. It shares ownership of file,
    // but holds common by reference, so the caller's options must outlive the parsing.
    cmd->callback([file, &common] {
        scenario::Options o;
        o.scenes_dir = app::scenes_dir(common);
        // Without --scenes, a scenes folder that has no scene to load gives way to the runner's test scenes.
        if (common.scenes_dir.empty() && !has_loadable_scene(o.scenes_dir))
            o.scenes_dir = app::source_dir() + "/tests/data/scenes";
        o.assets_dir = app::assets_dir(common);
        // A fresh run wins over a data folder: when both are set, the folder is not passed on.
        o.data_dir = common.fresh ? std::string() : common.data_dir;
        o.platform = common.platform;
        o.fps = common.fps;
        o.fps_given = common.fps_given;
        o.seed = common.seed;
        o.trace = !common.trace_file.empty();
        std::string path = file->empty() ? app::source_dir() + "/scenarios/demo.scn" : *file;
        // As `run` does: the trace file is checked and opened before anything plays.
        std::ofstream trace;
        if (o.trace) {
            std::error_code ec;
            // Compares the files themselves and not their spelling, so a link or a relative path
            // to the scenario is caught too. The check must precede the open below, which
            // truncates and would empty the scenario before it is read. A trace file that does not
            // exist yet makes equivalent report an error and return false, which lets the run go
            // on.
            if (fs::equivalent(common.trace_file, path, ec)) {
                std::cerr << "roboshift demo: --trace " << common.trace_file << " is the demo's scenario; nothing was run\n";
                throw app::ExitStatus{2};
            }
            trace.open(common.trace_file, std::ios::binary | std::ios::trunc);
            if (!trace) {
                std::cerr << "roboshift demo: cannot write --trace " << common.trace_file << ": " << std::strerror(errno)
                          << "; nothing was run\n";
                throw app::ExitStatus{2};
            }
        }
        Printer printer;
        scenario::Outcome r = scenario::run_file(path, o, &printer);
        // The trace is written for a failed run as well as a passed one, before the result is
        // announced. If it cannot be written, status 2 replaces the 0 or 1 of the run.
        if (o.trace && !(trace << r.trace && trace.flush())) {
            std::cerr << "roboshift demo: cannot write --trace " << common.trace_file << ": " << std::strerror(errno) << "\n";
            throw app::ExitStatus{2};
        }
        if (r.passed) {
            printer.line(printer.last(), "The demo has reached its end.");
            throw app::ExitStatus{0};
        }
        // A line number of 0 is left out: the place reads as "name:42" with a line and as "name"
        // without one.
        std::cout << "The demo stopped at " << r.name << (r.line ? ":" + std::to_string(r.line) : "") << ": "
                  << r.message << "\n";
        throw app::ExitStatus{1};
    });
});

// `roboshift explore`: presses every button of every screen it reaches and reports where each led.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/command.h"
#include "engine/scenario/explore.h"

namespace {

// Targets of the command's options, with the values used when an option is absent. The range
// checks on the options apply to what is typed, not to these initial values, so a changed default
// has to be kept inside its range by hand.
struct ExploreArgs {
    std::vector<std::string> from;
    std::string setup_file;
    int max_presses = 400;
    double max_time = 7200;
    double settle = 12;
    int per_scene = 8;
    std::string out = "explore-findings";
    bool json = false;
    bool quiet = false;
};

}  // namespace

static app::CommandRegistrar reg("explore", [](CLI::App& root, app::CommonOptions& common) {
    auto a = std::make_shared<ExploreArgs>();
    auto* cmd = root.add_subcommand(
        "explore",
        "Press every button, pointer trigger and the back key of every screen reached from a scene, breadth first; "
        "report where each press led, buttons that do nothing, scenes never reached and every escaped error, with a "
        "scenario replaying each error; exit status 1 unless clean");
    // Registers just the folder and play groups of the common options; accordingly, the callback
    // copies no data folder and no trace setting into the run.
    app::add_common_options(*cmd, common, app::kFolders | app::kPlay);
    cmd->add_option("--from", a->from,
                    "Start scene, by name or build index (default: the first of the build); repeat it for a scene "
                    "that no press opens")
        ->type_name("SCENE");
    cmd->add_option("--setup", a->setup_file,
                    "Scenario commands run before the start scene is loaded (settings a run should begin with)")
        ->check(CLI::ExistingFile.description(""))
        ->type_name("FILE");
    cmd->add_option("--max-presses", a->max_presses, "Stop after this many presses (replays not counted)")
        ->check(CLI::Range(1, 1000000).description(""))
        ->type_name("N");
    cmd->add_option("--max-time", a->max_time, "Stop after this many seconds of play over every run")
        ->check(CLI::Range(1.0, 1e9).description(""))
        ->type_name("S");
    cmd->add_option("--settle", a->settle, "Follow a press this many real seconds after its last scene load")
        ->check(CLI::Range(0.1, 600.0).description(""))
        ->type_name("S");
    cmd->add_option("--screens-per-scene", a->per_scene, "Press through at most this many screens of one scene")
        ->check(CLI::Range(1, 100000).description(""))
        ->type_name("N");
    cmd->add_option("--out", a->out, "Folder for the scenarios that replay the findings")->type_name("DIR");
    cmd->add_flag("--json", a->json, "Print the report as JSON");
    cmd->add_flag("-q,--quiet", a->quiet, "No progress line on the terminal");
    // Sharing ownership of the arguments keeps them alive until parsing is over; common is held by
    // reference and belongs to the caller.
    cmd->callback([a, &common] {
        scenario::ExploreOptions o;
        o.run.scenes_dir = app::scenes_dir(common);
        o.run.assets_dir = app::assets_dir(common);
        o.run.platform = common.platform;
        o.run.fps = common.fps;
        o.run.seed = common.seed;
        o.starts = a->from;
        o.max_presses = a->max_presses;
        o.max_time = a->max_time;
        o.settle = a->settle;
        o.max_screens_per_scene = a->per_scene;
        // The setup is read whole and its syntax checked before exploring starts, so a mistake in
        // it ends the command at once with status 2 instead of surfacing during a run that may
        // take hours of play.
        if (!a->setup_file.empty()) {
            std::ifstream in(a->setup_file, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            o.setup = s.str();
            std::string problem = scenario::check_syntax(o.setup);
            if (!problem.empty()) {
                std::cerr << a->setup_file << ":" << problem << "\n";
                throw app::ExitStatus{2};
            }
        }
        // Progress goes to standard error, so that is the stream tested: the report on standard
        // output can be redirected while the progress line still shows. In a log, where standard
        // error is no terminal, the control codes are left out.
        const bool terminal = !a->quiet && ::isatty(STDERR_FILENO);
        if (terminal)
            o.progress = [](const scenario::ExploreProgress& p) {
                // The carriage return goes back to the first column and the escape sequence erases
                // to the end of the line, so each update replaces the one before, with no
                // leftovers when the new text is shorter. There is no newline, hence the explicit
                // flush.
                std::fprintf(stderr, "\r\033[K%d/%d presses, %d screens (%d to go), %d of %d scenes, on %s", p.presses,
                             p.max_presses, p.screens, p.queued, p.scenes_reached, p.scenes_in_build, p.scene.c_str());
                std::fflush(stderr);
            };
        scenario::ExploreReport r = scenario::explore(o);
        // Wipes the last progress line, which would otherwise remain in front of the report.
        if (terminal) std::fprintf(stderr, "\r\033[K");
        try {
            scenario::write_findings(r, a->out);
        } catch (const std::exception& e) {
            // Failing to save the replay scenarios is not fatal: the message is printed, the
            // report still follows, and the exit status depends on the findings alone.
            std::cerr << e.what() << "\n";
        }
        std::cout << (a->json ? scenario::report_json(r) : scenario::report_text(r)) << std::flush;
        // A completed exploration ends in 0 or 1; 2 is kept for a setup file that does not parse.
        throw app::ExitStatus{r.clean() ? 0 : 1};
    });
});

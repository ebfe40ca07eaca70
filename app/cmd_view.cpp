// `roboshift view [SCENE]`: the game in a window (see docs/viewer.md).
#include <memory>
#include <regex>

#include "app/command.h"
#include "viewer/viewer.h"

static app::CommandRegistrar reg("view", [](CLI::App& root, app::CommonOptions& common) {
    // Parsing happens after this setup function has returned, so the options and the size text are
    // shared with the callback, which keeps them alive until the window has run.
    auto o = std::make_shared<viewer::ViewOptions>();
    auto size = std::make_shared<std::string>("1280x720");
    auto* cmd = root.add_subcommand("view", "Play the game in a window, or watch a scenario play (SDL2, OpenGL 3)");
    app::add_common_options(*cmd, common, app::kData | app::kFolders | app::kPlay | app::kFresh);
    cmd->add_option("SCENE", o->scene, "Scene name or build index to open (default: the first scene of the build)");
    cmd->add_option("--scenario", o->scenario_file, "Play this scenario in the window and show its verdict")
        ->check(CLI::ExistingFile)
        ->option_text("FILE");
    cmd->add_option("--speed", o->speed, "Scenario playback speed (1: real time)")->check(CLI::PositiveNumber)->option_text("N=1");
    cmd->add_option("--hold", o->hold, "Seconds the scenario's verdict stays on screen")
        ->check(CLI::NonNegativeNumber)
        ->option_text("S=3");
    cmd->add_option("--record", o->record_file, "Write what you do as a scenario file that `run` replays")->option_text("FILE");
    cmd->add_option("--screenshot", o->screenshot_file,
                    "Save the window as a PNG after --frames frames (with --scenario: its verdict)")
        ->option_text("FILE");
    cmd->add_option("--frames", o->frames, "Run this many frames, then exit")->check(CLI::PositiveNumber)->option_text("N");
    cmd->add_option("--input", o->input_file, "Window events to feed in at given frames (for tests)")
        ->check(CLI::ExistingFile)
        ->option_text("FILE");
    cmd->add_option("--size", *size, "Window size, WIDTHxHEIGHT")
        ->check(CLI::Validator(
            [](std::string& s) {
                // An empty string tells CLI11 that the value is accepted. Each side has two to
                // five digits and no leading zero, so 10x10 passes and 9x720 does not, and the
                // std::stoi calls in the callback get numbers that fit an int.
                return std::regex_match(s, std::regex("[1-9][0-9]{1,4}x[1-9][0-9]{1,4}")) ? std::string()
                                                                                         : std::string("expected WIDTHxHEIGHT");
            },
            "WxH"))
        ->option_text("WxH=1280x720");
    cmd->add_flag("--overlay", o->overlay, "Start with the overlay shown (F1 toggles it)");
    cmd->callback([o, size, &common] {
        // Rules that span several options wait for the callback, when all of them have been
        // parsed. A ValidationError is a ParseError, so main prints it and returns 2.
        if (!o->scenario_file.empty() && (!o->record_file.empty() || !o->scene.empty()))
            throw CLI::ValidationError("--scenario", "plays its own scenes; it takes no SCENE and no --record");
        // The check on --frames refuses a typed 0, so 0 here means that the option was not given.
        // Without a frame count or a verdict there is no moment at which to save the picture.
        if (!o->screenshot_file.empty() && o->scenario_file.empty() && o->frames == 0)
            throw CLI::ValidationError("--screenshot", "needs --frames (or --scenario)");
        // For 1280x720 the x is at index 4, so the width is read from the first four characters
        // and the height from index 5 on.
        auto x = size->find('x');
        o->width = std::stoi(size->substr(0, x));
        o->height = std::stoi(size->substr(x + 1));
        o->config.scenes_dir = app::scenes_dir(common);
        o->config.assets_dir = app::assets_dir(common);
        o->fresh = common.fresh;
        // --fresh wins over --data: a folder given along with it is dropped here.
        o->config.data_dir = common.fresh ? std::string() : common.data_dir;
        o->config.platform = common.platform;
        o->config.fps = common.fps;
        // The rate alone cannot tell a typed 60 from the default 60, so the flag goes along with
        // it.
        o->fps_given = common.fps_given;
        o->config.seed = common.seed;
        throw app::ExitStatus{viewer::run(*o)};
    });
});

// Subcommands of the `roboshift` program register themselves here, so each lives in its own file.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace app {

// Options every subcommand understands (design: the command line's common options).
struct CommonOptions {
    std::string data_dir;    // settings and journals; empty: a fresh throwaway folder for run and demo,
                             // the user's data folder for prefs
    bool fresh = false;      // a new empty data folder for this run
    int fps = 60;
    uint64_t seed = 1;
    std::string platform = "desktop";  // "android" or "desktop"
    std::string assets_dir;  // empty: <source>/assets
    std::string scenes_dir;  // empty: <source>/scenes
    std::string trace_file;  // JSON lines, one per frame in which something happened
};

// Adds the common options to a subcommand.
void add_common_options(CLI::App& cmd, CommonOptions& opts);

// Resolved defaults: the folders as given, or the ones beside the sources.
std::string assets_dir(const CommonOptions& opts);
std::string scenes_dir(const CommonOptions& opts);
std::string source_dir();

using CommandSetup = std::function<void(CLI::App& root, CommonOptions& common)>;

struct CommandRegistrar {
    CommandRegistrar(const char* name, CommandSetup setup);
};

// A subcommand's callback ends the program with this status by throwing it.
struct ExitStatus {
    int code;
};

}  // namespace app

// Subcommands of the `roboshift` program register themselves here, so each lives in its own file.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace app {

// The command line's common options; each subcommand takes those it uses.
struct CommonOptions {
    std::string data_dir;    // settings and journals; empty: a fresh throwaway folder for run and demo,
                             // the user's data folder for prefs
    bool fresh = false;      // a new empty data folder for this run
    int fps = 60;
    bool fps_given = false;
    uint64_t seed = 1;
    std::string platform = "desktop";  // "android" or "desktop"
    std::string assets_dir;  // empty: <source>/assets
    std::string scenes_dir;  // empty: <source>/scenes
    std::string trace_file;  // JSON lines, one per frame in which something happened
};

// Which of the common options a subcommand takes.
enum Uses : unsigned {
    kData = 1,     // --data
    kFolders = 2,  // --scenes, --assets
    kPlay = 4,     // --fps, --seed, --platform
    kTrace = 8,    // --trace
    kFresh = 16,   // --fresh
    kAll = 31,
};
void add_common_options(CLI::App& cmd, CommonOptions& opts, unsigned uses = kAll);

// "K/N" with 1 <= K <= N.
bool parse_shard(const std::string& s, int& k, int& n);
// A decimal number from 0 to 2^64 - 1, nothing else.
bool parse_seed(const std::string& s, uint64_t& seed);

// Resolved defaults: the folders as given, or the installed ones next to the program, or the
// ones beside the sources.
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

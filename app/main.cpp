#include "app/command.h"

#include <cstdlib>
#include <iostream>
#include <map>

namespace app {
namespace {
std::vector<std::pair<std::string, CommandSetup>>& registry() {
    static std::vector<std::pair<std::string, CommandSetup>> r;
    return r;
}
}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, CommandSetup setup) {
    registry().emplace_back(name, std::move(setup));
}

void add_common_options(CLI::App& cmd, CommonOptions& o) {
    cmd.add_option("--data", o.data_dir, "Folder of the settings store and journals");
    cmd.add_flag("--fresh", o.fresh, "Use a new empty data folder for this run");
    cmd.add_option("--fps", o.fps, "Frames per second of the fixed frame time")->check(CLI::Range(1, 10000));
    cmd.add_option("--seed", o.seed, "Seed of the random generator");
    cmd.add_option("--platform", o.platform, "Platform the game believes it runs on")
        ->check(CLI::IsMember({"android", "desktop"}));
    cmd.add_option("--assets", o.assets_dir, "Packaged-assets folder");
    cmd.add_option("--scenes", o.scenes_dir, "Folder of the scene files and build.json");
    cmd.add_option("--trace", o.trace_file, "Write a JSON line for each frame in which something happened");
}

std::string source_dir() {
    if (const char* env = std::getenv("ROBOSHIFT_HOME")) return env;
    return ROBOSHIFT_SOURCE_DIR;
}
std::string assets_dir(const CommonOptions& o) { return o.assets_dir.empty() ? source_dir() + "/assets" : o.assets_dir; }
std::string scenes_dir(const CommonOptions& o) { return o.scenes_dir.empty() ? source_dir() + "/scenes" : o.scenes_dir; }

}  // namespace app

int main(int argc, char** argv) {
    CLI::App root{"roboshift: the game logic and its engine, headless"};
    root.require_subcommand(1);
    // Each subcommand gets its own copy of the common options.
    std::map<std::string, app::CommonOptions> options;
    for (auto& [name, setup] : app::registry()) setup(root, options[name]);
    try {
        root.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = root.exit(e);
        return code == 0 ? 0 : (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success) ? 0 : 2);
    } catch (const app::ExitStatus& s) {
        return s.code;
    }
    return 0;
}

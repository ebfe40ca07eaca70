/*
 * Builds the command line from subcommands that registered themselves before main began, runs the
 * chosen one and turns its result into the exit status. Each setup function binds its options to
 * its own CommonOptions, and its callback later runs inside the parser and reports back by
 * throwing ExitStatus. Before parsing, the words are walked once to find the command they name, so
 * that a mistyped name gets a suggestion and later error messages can cite the right command.
 * Usage errors return 2. The rest resolves the scenes and assets folders and parses strict number
 * formats.
 */
#include "app/command.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "engine/core/allocator.h"
#include "engine/scenario/suggest.h"

#ifndef ROBOSHIFT_VERSION
// Used when the build does not define a version itself.
#define ROBOSHIFT_VERSION "0.0.0"
#endif

namespace app {
namespace {
// The registrars are static objects in several source files, and C++ leaves the order of
// initialization between files open. A static inside a function is built on first use, so the list
// exists whichever registrar comes first.
std::vector<std::pair<std::string, CommandSetup>>& registry() {
    static std::vector<std::pair<std::string, CommandSetup>> r;
    return r;
}

namespace fs = std::filesystem;

// The folder that holds the scenes and assets of an installed copy, next to the program.
std::string installed_dir() {
    std::error_code ec;
    // This link leads to the running program on Linux. If it can't be read, the empty result sends
    // source_dir on to the folder compiled in.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // A program at /opt/x/bin/roboshift looks for /opt/x/share/roboshift first, and then for a
    // scenes folder in /opt/x/bin itself.
    fs::path share = exe.parent_path().parent_path() / "share" / "roboshift";
    if (fs::is_directory(share, ec)) return share.string();
    if (fs::is_regular_file(exe.parent_path() / "scenes" / "build.json", ec)) return exe.parent_path().string();
    return {};
}

// Every name a subcommand answers to, and its options' names.
std::vector<std::string> subcommand_names(const CLI::App& app) {
    std::vector<std::string> out;
    // The filter that accepts everything matters: without a filter, CLI11 returns the subcommands
    // already parsed, and this runs for words that failed to name one.
    for (const CLI::App* s : app.get_subcommands([](const CLI::App*) { return true; })) out.push_back(s->get_name());
    return out;
}
std::vector<std::string> option_names(const CLI::App& app) {
    std::vector<std::string> out;
    // Climbs to the root, so a suggestion can also be an option of a parent command.
    for (const CLI::App* a = &app; a; a = a->get_parent())
        for (const CLI::Option* o : a->get_options()) {
            for (auto& l : o->get_lnames()) out.push_back("--" + l);
            for (auto& s : o->get_snames()) out.push_back("-" + s);
        }
    return out;
}

// The subcommand the words name, as deep as they go; a word that should name one and does not
// is `unknown`; an option where a subcommand must still follow and that is not one of that
// command's options is `unknown_option`.
const CLI::App* walk(const CLI::App& root, int argc, char** argv, std::string& unknown, std::string& unknown_option) {
    const CLI::App* at = &root;
    for (int i = 1; i < argc; ++i) {
        std::string w = argv[i];
        if (w == "--") break;
        // A lone "-" is not an option here and is treated as a plain word.
        if (w.size() > 1 && w[0] == '-') {
            // An option of this command that takes a value takes the next word with it
            // (`prefs --data DIR list`); an option it does not know ends the walk, and the
            // parser names it.
            std::string name = w.substr(0, w.find('='));
            const CLI::Option* o = at->get_option_no_throw(name);
            if (!o) {
                // If no subcommand has to follow, the walk just stops, and the parser's
                // ExtrasError reports the option in main.
                if (at->get_require_subcommand_min() > 0) unknown_option = name;
                break;
            }
            // In "--data DIR" the next word is the value and is skipped, so it isn't taken for a
            // command; "--data=DIR" carries its value, and a flag has a type size of 0.
            if (w.find('=') == std::string::npos && o->get_type_size_max() > 0) ++i;
            continue;
        }
        const CLI::App* next = nullptr;
        for (const CLI::App* s : at->get_subcommands([](const CLI::App*) { return true; }))
            if (s->check_name(w)) next = s;
        if (next) {
            at = next;
            continue;
        }
        // Only where a subcommand must follow is a plain word a wrong name.
        if (at->get_require_subcommand_min() > 0) unknown = w;
        // Under a command that requires no subcommand the word may be an argument, such as the
        // SCENE of "scenes tree", so the walk ends there without an error.
        break;
    }
    return at;
}

std::string full_name(const CLI::App& app) {
    std::string n;
    // Goes from the command up to the root and puts each parent's name in front: "tree", "scenes
    // tree", "roboshift scenes tree".
    for (const CLI::App* a = &app; a; a = a->get_parent()) n = a->get_name() + (n.empty() ? "" : " " + n);
    return n;
}

}  // namespace

// Runs during static initialization, so the setup is only stored here; main calls it once the root
// command exists.
CommandRegistrar::CommandRegistrar(const char* name, CommandSetup setup) {
    registry().emplace_back(name, std::move(setup));
}

// The options keep references to the fields of o, so o must stay at the same address until parsing
// and the callback are done.
void add_common_options(CLI::App& cmd, CommonOptions& o, unsigned uses) {
    if (uses & kData) {
        cmd.add_option("--data", o.data_dir, "Folder of the settings store and journals (default: the user's data folder)")
            ->type_name("DIR");
    }
    if (uses & kFresh) cmd.add_flag("--fresh", o.fresh, "Use a new empty data folder for this run");
    if (uses & kPlay) {
        // A function rather than a plain variable, so that fps_given becomes true when the user
        // types the option, even with the default value.
        cmd.add_option_function<int>(
               "--fps",
               [&o](const int& v) {
                   o.fps = v;
                   o.fps_given = true;
               },
               "Frames per second of the fixed frame time")
            ->type_name("N")
            ->default_str("60")
            ->check(CLI::Range(1, 10000).description(""));
        cmd.add_option_function<std::string>(
               "--seed",
               [&o](const std::string& s) {
                   if (!parse_seed(s, o.seed)) throw CLI::ValidationError("--seed", "expected a whole number from 0 to 18446744073709551615, got " + s);
               },
               "Seed of the random generator")
            ->type_name("N")
            ->default_str("1");
        cmd.add_option("--platform", o.platform, "Platform the game believes it runs on")
            ->type_name("android|desktop")
            ->check(CLI::IsMember({"android", "desktop"}).description(""));
    }
    if (uses & kFolders) {
        cmd.add_option("--assets", o.assets_dir, "Packaged-assets folder (default: the installed or source copy)")
            ->type_name("DIR");
        cmd.add_option("--scenes", o.scenes_dir, "Folder of the scene files and build.json (default: the installed or source copy)")
            ->type_name("DIR");
    }
    if (uses & kTrace)
        cmd.add_option("--trace", o.trace_file, "Write a JSON line for each frame in which something happened")
            ->type_name("FILE");
}

// Both numbers must fill their side completely: "1/4/2" fails because the second part stops at its
// slash. k and n may be overwritten even when the result is false, as with "3/2", which parses but
// breaks k <= n.
bool parse_shard(const std::string& s, int& k, int& n) {
    size_t slash = s.find('/');
    if (slash == std::string::npos) return false;
    auto num = [](std::string_view v, int& out) {
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        return ec == std::errc() && p == v.data() + v.size() && !v.empty();
    };
    return num(std::string_view(s).substr(0, slash), k) && num(std::string_view(s).substr(slash + 1), n) && n >= 1 &&
           k >= 1 && k <= n;
}

bool parse_seed(const std::string& s, uint64_t& seed) {
    // With digits alone let through, signs and spaces are refused. A number past the range, such
    // as 18446744073709551616, fails in from_chars, and seed keeps its old value on failure.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    seed = v;
    return true;
}

std::string source_dir() {
    // The variable is looked up on each call and wins over an installed copy, while the search for
    // that copy is done once and remembered.
    if (const char* env = std::getenv("ROBOSHIFT_HOME")) return env;
    static const std::string installed = installed_dir();
    if (!installed.empty()) return installed;
    return ROBOSHIFT_SOURCE_DIR;
}
std::string assets_dir(const CommonOptions& o) { return o.assets_dir.empty() ? source_dir() + "/assets" : o.assets_dir; }
std::string scenes_dir(const CommonOptions& o) { return o.scenes_dir.empty() ? source_dir() + "/scenes" : o.scenes_dir; }

}  // namespace app

int main(int argc, char** argv) {
    CLI::App root{"roboshift: the game logic and its engine, headless", "roboshift"};
    root.require_subcommand(1);
    root.set_version_flag("--version",
                         std::string("roboshift ") + ROBOSHIFT_VERSION + " (heap: " + engine::allocator_name() + ")");
    root.footer("Run `roboshift COMMAND --help` for a command's options.");
    // Must come before the setups run, since a subcommand copies these defaults from its parent
    // when it is created.
    root.option_defaults()->always_capture_default();
    // Each subcommand gets its own copy of the common options.
    std::map<std::string, app::CommonOptions> options;
    // The callbacks hold references to these entries, and a std::map keeps its entries in place
    // while others are added.
    for (auto& [name, setup] : app::registry()) setup(root, options[name]);
    if (argc <= 1) {
        std::cout << root.help();
        return 2;
    }
    std::string unknown, unknown_option;
    // Done before parsing, and "at" also names the command in the parser's error messages below.
    const CLI::App* at = app::walk(root, argc, argv, unknown, unknown_option);
    if (!unknown_option.empty()) {
        std::cerr << app::full_name(*at) << ": unknown option \"" << unknown_option << "\""
                  << scenario::did_you_mean(unknown_option, app::option_names(*at)) << "\n"
                  << "Run `" << app::full_name(*at) << " --help` for its options.\n";
        return 2;
    }
    if (!unknown.empty()) {
        std::cerr << app::full_name(*at) << ": unknown command \""
                  << unknown << "\"" << scenario::did_you_mean(unknown, app::subcommand_names(*at)) << "\n"
                  << "Run `" << app::full_name(*at) << " --help` for the commands.\n";
        return 2;
    }
    try {
        // The chosen command's callback runs inside this call, so its ExitStatus arrives at the
        // last handler below.
        root.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests are ParseErrors too, so they have to be caught ahead of the
        // general handler, which would report them as errors.
        return root.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return root.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return root.exit(e);
    } catch (const CLI::ExtrasError& e) {
        // Name each word that was not expected, with the nearest option there is.
        std::string what = e.what();
        // CLI11 lists the leftover words after a colon, separated by spaces; if there is no colon,
        // the whole message is split instead.
        size_t colon = what.find(": ");
        std::string words = colon == std::string::npos ? what : what.substr(colon + 2);
        std::cerr << app::full_name(*at) << ": ";
        size_t start = 0;
        bool first = true;
        while (start < words.size()) {
            size_t sp = words.find(' ', start);
            std::string w = words.substr(start, sp == std::string::npos ? std::string::npos : sp - start);
            start = sp == std::string::npos ? words.size() : sp + 1;
            if (w.empty()) continue;
            // The suggestion is looked up without the value: "--fsp=30" is compared as "--fsp" but
            // printed as typed.
            std::string bare = w.substr(0, w.find('='));
            std::cerr << (first ? "" : "; ") << (w[0] == '-' ? "unknown option \"" : "unexpected word \"") << w << "\""
                      << (w[0] == '-' ? scenario::did_you_mean(bare, app::option_names(*at)) : std::string());
            first = false;
        }
        std::cerr << "\nRun `" << app::full_name(*at) << " --help` for its options.\n";
        return 2;
    } catch (const CLI::ParseError& e) {
        std::cerr << app::full_name(*at) << ": " << e.what() << "\nRun `" << app::full_name(*at)
                  << " --help` for its options.\n";
        return 2;
    } catch (const app::ExitStatus& s) {
        return s.code;
    }
    return 0;
}

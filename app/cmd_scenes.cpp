// `roboshift scenes check`: every scene of the build, with the checks a load makes.
#include <iostream>

#include "app/command.h"
#include "engine/core/scene_loader.h"
#include "engine/scenario/scenario.h"

namespace {
// A scenario word for any scene name.
std::string scenario_word(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // A quote or a backslash inside the name gets a backslash in front, so the name a"b goes
        // out as "a\"b". Other characters, line breaks included, pass through as they are.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
}  // namespace

static app::CommandRegistrar reg("scenes", [](CLI::App& root, app::CommonOptions& common) {
    auto* scenes = root.add_subcommand("scenes", "Scene files of the build");
    scenes->require_subcommand(1);
    auto* check = scenes->add_subcommand("check", "Load every scene of build.json with the load-time checks; "
                                                  "one line per problem, exit status 1 if any");
    app::add_common_options(*check, common, app::kFolders);
    check->callback([&common] {
        std::string dir = app::scenes_dir(common);
        // Each string is one problem, and an empty list decides both the closing line and the exit
        // status.
        auto problems = engine::check_scenes(dir);
        for (auto& p : problems) std::cout << p << "\n";
        if (problems.empty()) std::cout << "every scene of " << dir << "/build.json loads\n";
        throw app::ExitStatus{problems.empty() ? 0 : 1};
    });

    // This setup function returns before the command line is parsed, so the option's target lives
    // on the heap, and the copy of the pointer held by the callback keeps it alive.
    auto scene = std::make_shared<std::string>();
    auto* tree = scenes->add_subcommand("tree", "Load a scene (name or build index), run its first frame, and "
                                                "print its hierarchy with each object's components");
    tree->add_option("SCENE", *scene, "Scene name or build index")->type_name("SCENE")->required();
    app::add_common_options(*tree, common, app::kFolders);
    tree->callback([scene, &common] {
        // The name is pasted into a script whose commands stand on separate lines, and
        // scenario_word leaves line breaks alone, so one in the name would split the load command.
        if (scene->find_first_of("\n\r") != std::string::npos) {
            std::cerr << "roboshift scenes tree: a scene name is one line\n";
            throw app::ExitStatus{2};
        }
        scenario::Options o;
        o.scenes_dir = app::scenes_dir(common);
        o.assets_dir = app::assets_dir(common);
        scenario::Outcome r = scenario::run_text("scenes tree", "load " + scenario_word(*scene) + "\nprint-tree\n", o);
        std::cout << r.output;
        if (!r.passed) std::cerr << "roboshift scenes tree: " << r.message << "\n";
        // A failed scenario gives 1 whatever happens to the output; a passed one gives 0 if the
        // tree could be written out in full, and 2 if flushing it fails.
        throw app::ExitStatus{!r.passed ? 1 : std::cout.flush() ? 0 : 2};
    });
});

// `roboshift scenes check`: every scene of the build, with the checks a load makes.
#include <iostream>

#include "app/command.h"
#include "engine/core/scene_loader.h"

static app::CommandRegistrar reg("scenes", [](CLI::App& root, app::CommonOptions& common) {
    auto* scenes = root.add_subcommand("scenes", "Scene files of the build");
    scenes->require_subcommand(1);
    auto* check = scenes->add_subcommand("check", "Load every scene of build.json with the load-time checks; "
                                                  "one line per problem, exit status 1 if any");
    app::add_common_options(*check, common, app::kFolders);
    check->callback([&common] {
        std::string dir = app::scenes_dir(common);
        auto problems = engine::check_scenes(dir);
        for (auto& p : problems) std::cout << p << "\n";
        if (problems.empty()) std::cout << "every scene of " << dir << "/build.json loads\n";
        throw app::ExitStatus{problems.empty() ? 0 : 1};
    });
});

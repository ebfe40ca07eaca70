// `roboshift run SCENARIO...`: runs play-test scenarios and reports each one.
#include <iostream>
#include <memory>

#include "app/command.h"
#include "engine/scenario/scenario.h"

namespace {

struct RunOptions {
    std::vector<std::string> files;
    int jobs = 1;
    std::string shard;  // "K/N"
    std::string junit;
};

// "K/N" with 1 <= K <= N.
bool parse_shard(const std::string& s, int& k, int& n) {
    size_t slash = s.find('/');
    if (slash == std::string::npos) return false;
    try {
        size_t used = 0;
        k = std::stoi(s.substr(0, slash), &used);
        if (used != slash) return false;
        n = std::stoi(s.substr(slash + 1), &used);
        if (used != s.size() - slash - 1) return false;
    } catch (const std::exception&) {
        return false;
    }
    return n >= 1 && k >= 1 && k <= n;
}

}  // namespace

static app::CommandRegistrar reg("run", [](CLI::App& root, app::CommonOptions& common) {
    auto opts = std::make_shared<RunOptions>();
    auto* cmd = root.add_subcommand(
        "run", "Run play-test scenarios: PASS or FAIL for each, then \"N passed, N failed\"; exit status 1 if any failed");
    app::add_common_options(*cmd, common);
    cmd->add_option("SCENARIO", opts->files, "Scenario files (.scn)")->required()->check(CLI::ExistingFile);
    cmd->add_option("-j,--jobs", opts->jobs, "Run in N worker processes")->check(CLI::Range(1, 256));
    cmd->add_option("--shard", opts->shard, "Run only the K-th of N slices of the files (K from 1)")
        ->check(CLI::Validator(
            [](std::string& s) {
                int k, n;
                return parse_shard(s, k, n) ? std::string() : std::string("expected K/N with 1 <= K <= N");
            },
            "K/N"));
    cmd->add_option("--junit", opts->junit, "Write a JUnit XML report to FILE");
    cmd->callback([opts, &common] {
        scenario::SuiteOptions so;
        so.run.scenes_dir = app::scenes_dir(common);
        so.run.assets_dir = app::assets_dir(common);
        so.run.data_dir = common.fresh ? std::string() : common.data_dir;
        so.run.platform = common.platform;
        so.run.fps = common.fps;
        so.run.seed = common.seed;
        so.jobs = opts->jobs;
        if (!opts->shard.empty()) parse_shard(opts->shard, so.shard_index, so.shard_count);
        so.junit_file = opts->junit;
        so.trace_file = common.trace_file;
        throw app::ExitStatus{scenario::run_suite(opts->files, so, std::cout)};
    });
});

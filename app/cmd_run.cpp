// `roboshift run SCENARIO...`: runs play-test scenarios and reports each one.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/command.h"
#include "engine/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;

// Targets of the command's own options, holding the values used when an option is absent. The
// shard stays as text here; the callback splits it into index and count.
struct RunOptions {
    std::vector<std::string> paths;
    int jobs = 1;
    std::string shard;  // "K/N"
    std::string junit;
    std::string filter;
    bool fail_fast = false;
    int repeat = 1;
    double timeout = 600;
    int64_t max_frames = 10'000'000;
};

// Ends the command with status 2 for input it cannot use, before any scenario has been started.
[[noreturn]] void usage(const std::string& message) {
    std::cerr << "roboshift run: " << message << "\n";
    throw app::ExitStatus{2};
}

// Files as given, folders as every .scn below them in sorted order.
std::vector<std::string> collect(const std::vector<std::string>& paths) {
    // The order of the arguments is kept, and nothing removes duplicates: a file named on its own
    // and also found below a named folder is in the list twice.
    std::vector<std::string> files;
    for (const std::string& p : paths) {
        std::error_code ec;
        auto st = fs::status(p, ec);
        // One bad path stops the whole command, so a mistyped name cannot pass for a smaller
        // suite.
        if (ec || !fs::exists(st)) usage(p + ": no such file or folder");
        if (fs::is_directory(st)) {
            std::vector<std::string> found;
            // Subfolders without read permission are passed over. The loop advances with
            // increment(ec), as ++ would throw on an error; any other failure ends the loop and is
            // reported below, so a partial list is not used.
            for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->path().extension() == ".scn" && it->is_regular_file(ec)) found.push_back(it->path().string());
            if (ec) usage(p + ": cannot read the folder: " + ec.message());
            // Directory iteration has no defined order. Sorting gives the same list on each
            // machine with the same files, which parallel shards need if their slices are to fit
            // together without gaps or overlaps.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(st)) {
            files.push_back(p);
        } else {
            usage(p + ": not a regular file");
        }
    }
    return files;
}

// The slice of a parallel CI job or batch array task: (index from 0, count), or none.
bool shard_from_environment(int& k, int& n) {
    // Names the two variables of one system, and tells whether its index starts at 1 or at 0.
    struct Pair {
        const char *index, *count;
        bool from_one;
    };
    static const Pair pairs[] = {
        {"CI_NODE_INDEX", "CI_NODE_TOTAL", true},                // GitLab, and others that copy it
        {"BUILDKITE_PARALLEL_JOB", "BUILDKITE_PARALLEL_JOB_COUNT", false},
        {"CIRCLE_NODE_INDEX", "CIRCLE_NODE_TOTAL", false},
        {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", false},  // with --array=0-(N-1)
        {"JOB_COMPLETION_INDEX", "JOB_COMPLETION_COUNT", false},   // Kubernetes indexed jobs
    };
    for (const Pair& p : pairs) {
        const char* i = std::getenv(p.index);
        const char* c = std::getenv(p.count);
        // Both variables must be set and not empty; otherwise the next pair is tried. The first
        // complete pair decides, so the order of the table is the order of precedence.
        if (!i || !c || !*i || !*c) continue;
        char* end = nullptr;
        long iv = std::strtol(i, &end, 10);
        // strtol stops at the first character it cannot use, so anything left over, as in "3x",
        // shows that the text was not a plain number.
        if (*end) usage(std::string(p.index) + "=" + i + " is not a whole number");
        long cv = std::strtol(c, &end, 10);
        if (*end || cv < 1) usage(std::string(p.count) + "=" + c + " is not a count of 1 or more");
        // Brings both conventions to an index counted from 1: CI_NODE_INDEX=2 stays 2, while
        // CIRCLE_NODE_INDEX=2 becomes 3. The result k is therefore in 1 to n, like the K of
        // --shard.
        long k1 = p.from_one ? iv : iv + 1;
        // The check follows the conversion, so one range fits both conventions: of 4 slices, a
        // zero-based index of 3 becomes 4 and is accepted, while 4 becomes 5 and is refused.
        if (k1 < 1 || k1 > cv)
            usage(std::string(p.index) + "=" + i + " is outside the " + c + " slices of " + p.count);
        k = static_cast<int>(k1);
        n = static_cast<int>(cv);
        return true;
    }
    // k and n are left as they were, so the caller's initial values stay in force.
    return false;
}

}  // namespace

static app::CommandRegistrar reg("run", [](CLI::App& root, app::CommonOptions& common) {
    auto opts = std::make_shared<RunOptions>();
    auto* cmd = root.add_subcommand(
        "run", "Run play-test scenarios: PASS or FAIL for each, then \"N passed, N failed\"; exit status 1 if any failed");
    app::add_common_options(*cmd, common);
    cmd->add_option("SCENARIO", opts->paths, "Scenario files (.scn), or folders: every .scn below them, sorted")
        ->type_name("FILE|DIR")
        ->default_str("")
        ->required();
    cmd->add_option("-j,--jobs", opts->jobs, "Run in N worker processes")->type_name("N")->check(CLI::Range(1, 256).description(""));
    cmd->add_option("--shard", opts->shard,
                    "Run only the K-th of N slices of the files (K from 1); without it, the slice CI and batch "
                    "systems set (CI_NODE_INDEX/CI_NODE_TOTAL, SLURM_ARRAY_TASK_ID/SLURM_ARRAY_TASK_COUNT, ...)")
        ->type_name("K/N")
        ->check(CLI::Validator(
            [](std::string& s) {
                // The parsed numbers are dropped; this pass just accepts or rejects the text, an
                // empty result meaning accepted. The callback parses it again for the values.
                int k, n;
                return app::parse_shard(s, k, n) ? std::string() : std::string("expected K/N with 1 <= K <= N");
            },
            ""));
    cmd->add_option("--junit", opts->junit, "Write a JUnit XML report to FILE")->type_name("FILE");
    cmd->add_option("--filter", opts->filter, "Run only the files whose path contains TEXT")->type_name("TEXT");
    cmd->add_flag("--fail-fast", opts->fail_fast, "Start no more scenarios after the first failure");
    cmd->add_option("--repeat", opts->repeat, "Run each file N times; it passes when every run passes")
        ->type_name("N")
        ->check(CLI::Range(1, 10000).description(""));
    cmd->add_option("--timeout", opts->timeout, "Fail a scenario that runs longer than S seconds of real time (0: no limit)")
        ->type_name("S")
        ->check(CLI::Range(0.0, 1e7).description(""));
    cmd->add_option("--max-frames", opts->max_frames, "Fail a scenario that runs N frames (0: no limit)")
        ->type_name("N")
        ->check(CLI::Range(int64_t{0}, int64_t{1} << 40).description(""));
    cmd->callback([opts, &common] {
        // Files are collected and filtered first, and the shard is handed on with the remaining
        // list, so the slices divide the filtered files. Parallel jobs therefore need the same
        // paths and the same filter.
        std::vector<std::string> files = collect(opts->paths);
        if (!opts->filter.empty()) {
            // A plain, case-sensitive substring test on the path as collected, so a folder's name
            // can match as well as the file's.
            std::erase_if(files, [&](const std::string& f) { return f.find(opts->filter) == std::string::npos; });
            if (files.empty()) usage("no scenario file matches --filter " + opts->filter);
        }
        // Reached with an empty list when the named folders hold no scenario. It is an error, so
        // that a wrong folder does not look like a suite that passed.
        if (files.empty()) usage("no scenario file (.scn) found");
        scenario::SuiteOptions so;
        so.run.scenes_dir = app::scenes_dir(common);
        so.run.assets_dir = app::assets_dir(common);
        so.run.data_dir = common.fresh ? std::string() : common.data_dir;
        so.run.platform = common.platform;
        so.run.fps = common.fps;
        so.run.fps_given = common.fps_given;
        so.run.seed = common.seed;
        so.run.max_frames = opts->max_frames;
        so.run.max_seconds = opts->timeout;
        so.jobs = opts->jobs;
        // An explicit --shard wins, and the environment is then not read at all, so a malformed
        // variable cannot stop such a run. The result of parse_shard can be ignored because the
        // option's check has already accepted this text.
        if (!opts->shard.empty()) app::parse_shard(opts->shard, so.shard_index, so.shard_count);
        else shard_from_environment(so.shard_index, so.shard_count);
        so.junit_file = opts->junit;
        so.trace_file = common.trace_file;
        so.fail_fast = opts->fail_fast;
        so.repeat = opts->repeat;
        // The suite's return value becomes the exit status unchanged; its two streams are passed
        // in, so results and messages stay apart.
        throw app::ExitStatus{scenario::run_suite(files, so, std::cout, std::cerr)};
    });
});

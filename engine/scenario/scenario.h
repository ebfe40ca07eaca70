// Play-test scenarios: a small command language that drives a headless engine frame by frame and
// checks what the game did. docs/scenarios.md describes the language and the runner's choices.
//
//   scenario::Options o;
//   o.scenes_dir = "scenes";
//   scenario::Outcome r = scenario::run_file("scenarios/menu.scn", o);
//   if (!r.passed) std::cout << r.name << ":" << r.line << ": " << r.message << "\n";
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace scenario {

struct Options {
    std::string scenes_dir;
    std::string assets_dir;
    std::string data_dir;  // empty: a fresh temporary folder for each scenario, removed afterwards
    std::string platform = "desktop";
    int fps = 60;
    uint64_t seed = 1;
    bool trace = false;  // collect Outcome::trace
    // For watching a run (the viewer): before each command, with its line and text, and after
    // each frame. An exception from either ends the run as a failure.
    std::function<void(int line, const std::string& command)> on_command;
    std::function<void(engine::Engine&)> on_frame;
    bool fps_given = false;  // --fps was written: a scenario's own `fps` line says it overrides it
    // Limits of one scenario: frames run, and real time taken (0: none). Reaching one fails it.
    int64_t max_frames = 0;
    double max_seconds = 0;
    // Where fresh data folders are made; empty: the temporary directory.
    std::string temp_root;
};

struct Outcome {
    std::string name;  // the scenario's file as given
    bool passed = false;
    int line = 0;  // of the failing command; 0 when the file itself could not be run
    std::string message;
    std::string trace;   // JSON lines, when Options::trace
    double seconds = 0;  // time the run took (report only)
    double played = 0;   // real time the engine counted: how long the run would last live
    // Every scene object's world pose when the run ended (engine::world_pose_hash); 0 when no
    // engine was started. Two runs that end alike, to the bit, give the same.
    uint64_t world_hash = 0;
    // What kind of failure: "syntax", "file", "expectation", "error" (escaped a callback),
    // "limit", "crash" (the worker process died); empty when it passed.
    std::string kind;
    std::string output;   // what `print` and `print-tree` wrote, one line each
    std::string journal;  // the journal's last lines, "kind: text" each
    int run = 0;          // which of --repeat's runs this was (from 1; 0 when not repeated)
    int runs = 0;
};

// Receives what the demo tells a person. Lines come with the real time of the run.
class Narrator {
public:
    virtual ~Narrator() = default;
    virtual void line(double real_time, const std::string& text) = 0;
};

// Runs one scenario in a fresh engine. `base_dir` is where relative paths of the scenario (its
// `scenes` command) start; run_file uses the file's folder.
Outcome run_text(const std::string& name, const std::string& text, const Options& options,
                 const std::string& base_dir = ".", Narrator* narrator = nullptr);
Outcome run_file(const std::string& path, const Options& options, Narrator* narrator = nullptr);

// The first problem of a scenario's text, "LINE: message", or empty when it parses.
std::string check_syntax(const std::string& text);

struct SuiteOptions {
    Options run;
    int jobs = 1;                 // worker processes; 1 runs in this process
    int shard_index = 1;          // 1-based: this run takes every shard_count-th file from here
    int shard_count = 1;
    std::string junit_file;       // empty: no report
    std::string trace_file;       // empty: no trace
    bool fail_fast = false;       // after the first failure, start no more scenarios
    int repeat = 1;               // runs of each file; a file passes when all of them pass
};

// Runs every file, printing `PASS name` or `FAIL name:line: why` for each, in the order given,
// then `N passed, N failed`. Answers the exit status: 0 when all passed, 1 otherwise.
// `err` receives problems of the run itself (an output file that cannot be written); the answer
// is then 2.
int run_suite(const std::vector<std::string>& files, const SuiteOptions& options, std::ostream& out);
int run_suite(const std::vector<std::string>& files, const SuiteOptions& options, std::ostream& out,
              std::ostream& err);

// `text` with every byte sequence that is not UTF-8, and every control character XML 1.0 has no
// place for, replaced by U+FFFD.
std::string valid_utf8(const std::string& text, bool xml = false);

// The JUnit XML of `results`: one <testsuite> per folder.
std::string junit_xml(const std::vector<Outcome>& results);

// Whether a suite caught a termination signal: a running scenario stops at its next frame.
bool stop_requested();

// Folders of the temporary directory left by runs whose process is gone; removes them.
void sweep_stale_folders();

}  // namespace scenario

// One scenario's run: its engine, made when the first command needs it, the frames, the journal
// mark, remembered values, and the checks made after every command and every frame.
#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/scenario/paths.h"
#include "engine/scenario/scenario.h"
#include "engine/scenario/script.h"
#include "engine/scenario/values.h"

namespace scenario {

// A limit of the run (frames, real time) was reached.
struct LimitReached : Failure {
    using Failure::Failure;
};

class Runner {
public:
    Runner(const Options& options, std::string base_dir, Narrator* narrator);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs the commands; throws Failure (with line()) for the first one that does not hold.
    void run(const std::vector<Command>& commands);
    int line() const { return line_; }
    // Real time as the engine has counted it so far: how long the run would last live.
    double played() const { return played_before_ + (engine_ ? engine_->time().real_time : 0.0); }
    std::string take_trace();

    // The engine, made on first use from the configuration so far.
    engine::Engine& eng();
    bool started() const { return engine_ != nullptr; }

    // Configuration that takes effect when the engine is made (or at once where it can).
    engine::EngineConfig& config() { return config_; }
    // Sets a class-level value; before the engine starts, it is set again once the engine has
    // started them at their initial values.
    void set_class_value(const engine::StaticFieldInfo& s, const engine::Value& v);
    void set_fps(int fps) { fps_ = fps; }
    int fps() const { return fps_; }
    const std::string& base_dir() const { return base_dir_; }
    std::string assets_path() const;

    // Time.
    void frames(int64_t n);
    void wait_game(double seconds);

    // Words: ${assets} expanded.
    std::string word(const Command& c, size_t i) const;
    size_t words(const Command& c) const { return c.args.size(); }

    // Values and paths.
    Context context(bool for_compare = false);
    engine::GameObject& object(const std::string& path);
    Resolved operand(const std::string& path);
    void remember(const std::string& name, engine::Value v) { remembered_[name] = std::move(v); }

    // The journal since the mark.
    void mark();
    std::vector<engine::JournalEntry> since_mark() const;
    size_t mark_index() const { return mark_; }

    void allow_errors() { allow_errors_ = true; }

    // A new start of the application on the same data folder: the engine goes, and the next one
    // starts with class-level values at their initial values, no scene loaded and the services'
    // once-per-process state undone. What the scenario itself set up (the journal and its mark,
    // remembered values, allowed errors, watches, presets, asset overrides, fps, the platform and
    // package identifier) carries over. Nothing happens before the engine has started.
    void restart();
    // Setup the next engine after a restart must get again (presets, asset overrides); applied
    // now as well.
    void keep_across_restart(std::function<void()> apply);

    // The demo's voice: `say`, `watch`, and what the runner sees happen.
    Narrator* narrator() const { return narrator_; }
    void narrate(const std::string& text);
    void watch(const std::string& path, const std::string& label);

    // Where the first escaped error of this command was seen, checked after commands and frames.
    void check_errors();

    // What `print` shows: to the narrator when there is one, else kept for the report.
    void print(const std::string& text);
    std::string take_output() { return std::move(output_); }
    const Options& options() const { return options_; }
    std::string name;  // the scenario's, for messages outside its result
    // Once per scenario, the note that its `fps` line overrides --fps.
    bool note_fps_override() { return !std::exchange(fps_noted_, true); }

private:
    void after_frame();
    void poll_journal();
    void flush_trace();
    void poll_watches();

    Options options_;
    std::string base_dir_;
    Narrator* narrator_;
    engine::EngineConfig config_;
    int fps_;
    std::string owned_data_dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::pair<const engine::StaticFieldInfo*, engine::Value>> early_class_values_;
    std::vector<std::function<void()>> kept_setup_;
    double played_before_ = 0;  // real time counted by the engines before a restart
    int line_ = 0;
    int64_t frames_run_ = 0;
    std::chrono::steady_clock::time_point started_;  // for the real-time limit only
    std::string output_;
    bool fps_noted_ = false;

    size_t mark_ = 0;
    bool allow_errors_ = false;
    uint64_t errors_seen_ = 0;
    size_t error_scan_ = 0;  // journal index up to which error lines were looked at
    std::map<std::string, engine::Value> remembered_;

    // Trace and narration read the journal as it grows.
    size_t journal_seen_ = 0;
    uint64_t trace_frame_ = 0;
    double trace_real_ = 0, trace_game_ = 0;  // the end of that frame
    std::vector<engine::JournalEntry> trace_pending_;
    bool watch_changed_ = false;  // a watched value changed in trace_frame_
    std::string trace_;

    struct Watch {
        std::string path, label;
        std::optional<ParsedPath> parsed;  // none when the path does not parse
        std::optional<std::string> seen;     // what it showed when last read (for the trace)
        std::optional<std::string> last;     // what was told last
        std::optional<std::string> pending;  // what it shows now, when that differs
        double pending_since = 0;            // real time it has shown that
    };
    // A watched value is told once it has held for this long, so a counter that counts up is
    // told at the number it stops on; anything else told first tells what is pending.
    static constexpr double kWatchSettle = 0.25;
    void flush_watches();
    std::vector<Watch> watches_;
    std::vector<const ParsedPath*> watch_paths_;  // scratch of poll_watches
    std::vector<engine::GameObject*> watched_;
};

// The process state a new start of the application would not have: class-level values, the
// journal, the random generator, keys, named assets, the services' once-per-process state.
void reset_process();

}  // namespace scenario

/*
 * Executes a parsed scenario against a headless engine and turns the result into an Outcome.
 * run_file reads the text and hands it to run_text, which parses it, resets the process-wide
 * state, runs the commands through one Runner and resets again. Commands call back into the
 * Runner, whose eng() makes the engine on first use, so configuration must be set before anything
 * that calls it. The journal is the shared record: error checks, trace, narration and the mark
 * each keep their own index into it. Failures travel as exceptions up to run_text, which then
 * collects output, journal tail, pose hash and trace while the Runner still exists.
 */
#include "engine/scenario/runner.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "engine/core/text.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/scenario/services.h"

namespace scenario {

namespace fs = std::filesystem;

// Copies the options into config_ without starting an engine. The frame rate is held in fps_ as
// well, because eng() writes fps_ over config_.fps when it makes an engine.
Runner::Runner(const Options& options, std::string base_dir, Narrator* narrator)
    : options_(options),
      base_dir_(std::move(base_dir)),
      narrator_(narrator),
      fps_(options.fps),
      started_(std::chrono::steady_clock::now()) {
    config_.scenes_dir = options.scenes_dir;
    config_.assets_dir = options.assets_dir;
    config_.data_dir = options.data_dir;
    config_.platform = options.platform;
    config_.seed = options.seed;
    config_.fps = options.fps;
    config_.deterministic = true;
}

// The engine goes before the folder it was given is deleted. owned_data_dir_ is set when eng()
// made the folder itself, so a data folder named in the options is left alone. The error_code
// overload keeps a failed removal from throwing out of the destructor.
Runner::~Runner() {
    engine_.reset();
    if (!owned_data_dir_.empty()) {
        std::error_code ec;
        fs::remove_all(owned_data_dir_, ec);
    }
}

// Later calls return the same engine until restart() drops it. A reference from here must not be
// held across a restart.
engine::Engine& Runner::eng() {
    if (!engine_) {
        if (config_.data_dir.empty()) {
            // Named by this process, so a later run can sweep what a killed one left.
            std::string tmpl = options_.temp_root.empty()
                                   ? (fs::temp_directory_path() / ("roboshift-run-" + std::to_string(::getpid()) + "-XXXXXX")).string()
                                   : (fs::path(options_.temp_root) / "data-XXXXXX").string();
            // mkdtemp fills in the XXXXXX inside tmpl, so tmpl holds the real path afterwards.
            if (!::mkdtemp(tmpl.data())) throw Failure("cannot make a fresh data folder");
            owned_data_dir_ = tmpl;
            // Storing the path in config_ sends the next eng() after a restart to the other
            // branch, which reuses this folder instead of making a second one.
            config_.data_dir = tmpl;
            config_.throwaway_data = true;
        } else {
            fs::create_directories(config_.data_dir);
        }
        config_.fps = fps_;
        engine_ = std::make_unique<engine::Engine>(config_);
        // The baseline for check_errors(): errors the new engine counted while being constructed
        // do not fail the scenario.
        errors_seen_ = engine_->escaped_errors();
        for (auto& [s, v] : early_class_values_) s->set(v);
        // Cleared so that a restart begins from the initial values instead of setting these again.
        early_class_values_.clear();
    }
    return *engine_;
}

// The list keeps the address of s, so the field info must live at least until the engine starts.
void Runner::set_class_value(const engine::StaticFieldInfo& s, const engine::Value& v) {
    s.set(v);
    if (!engine_) early_class_values_.emplace_back(&s, v);
}

// Gives an absolute path without a trailing slash, so "${assets}/x" expands with one slash. The
// root folder "/" keeps its only character. An unset assets folder means the current one.
std::string Runner::assets_path() const {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(config_.assets_dir.empty() ? "." : config_.assets_dir), ec);
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Throws std::out_of_range when the command has no argument i.
std::string Runner::word(const Command& c, size_t i) const {
    const std::string& w = c.args.at(i);
    static const std::string key = "${assets}";
    size_t p = w.find(key);
    if (p == std::string::npos) return w;
    std::string out = w;
    std::string path = assets_path();
    // The search resumes behind the inserted path, so a path that itself contains the key cannot
    // loop. With the path "/g", "${assets}/a:${assets}/b" becomes "/g/a:/g/b": the first
    // replacement is at 0 and the next search starts at 2.
    for (; p != std::string::npos; p = out.find(key, p + path.size())) out.replace(p, key.size(), path);
    return out;
}

void Runner::run(const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        // Set before anything can throw, since run_text reads line() to name the failing command.
        line_ = c.line;
        if (options_.on_command) {
            // Rebuilds the command as text. Arguments that are empty or hold a space, tab or quote
            // are written as JSON strings, so their boundaries stay visible.
            std::string text = c.form->name;
            for (const std::string& a : c.args)
                text += " " + (a.empty() || a.find_first_of(" \t\"") != std::string::npos ? nlohmann::json(a).dump() : a);
            options_.on_command(c.line, text);
        }
        c.form->exec(*this, c);
        // Commands that merely configure leave the engine unmade, and the checks below read its
        // clock and error count.
        if (engine_) {
            check_errors();
            if (options_.trace || narrator_) poll_journal();
            if (narrator_ || options_.trace) poll_watches();
        }
    }
    // Reached when every command held: values still waiting to settle are told now, as no later
    // frame will do it.
    if (narrator_) flush_watches();
    flush_trace();
}

// Time --------------------------------------------------------------------------------------------

void Runner::frames(int64_t n) {
    engine::Engine& e = eng();
    const double dt = 1.0 / fps_;
    for (int64_t i = 0; i < n; ++i) {
        e.frame(dt);
        after_frame();
    }
}

// Runs frames until game time has advanced by `seconds`; zero or less runs none. Game time may
// move slower than the frames or not at all, so the number of frames is not known beforehand.
void Runner::wait_game(double seconds) {
    engine::Engine& e = eng();
    const double dt = 1.0 / fps_;
    const double target = e.time().time + seconds;
    double still = 0;  // real seconds without game time moving
    // The tolerance keeps rounding in the summed frame times from costing an extra frame.
    while (e.time().time < target - 1e-6) {
        double before = e.time().time;
        e.frame(dt);
        after_frame();
        if (e.time().time > before) {
            // Counts frame time, not the wall clock. At 60 fps with game time stopped, 3600 frames
            // of 1/60 s reach the limit; one frame that moves game time starts the count over.
            still = 0;
        } else if ((still += dt) >= 60 - 1e-9) {
            throw Failure("wait-game " + engine::to_text(seconds) +
                          ": game time stood still for 60 s of real time (the time scale is " +
                          engine::to_text(e.time().time_scale) + "), " +
                          engine::to_text(target - e.time().time) + " s short");
        }
    }
}

// Runs after each engine frame, whichever method drove it. The order decides which failure is
// reported when several apply: stop signal, frame limit, time limit, then escaped errors. The
// frame count is not reset by a restart, so the limits cover the whole scenario.
void Runner::after_frame() {
    if (options_.on_frame) options_.on_frame(*engine_);
    if (stop_requested()) throw Failure("stopped by a signal");
    ++frames_run_;
    // The frame that reaches the limit fails the run even if it was the last one needed: with a
    // limit of 100, the 100th frame throws.
    if (options_.max_frames > 0 && frames_run_ >= options_.max_frames)
        throw LimitReached("the scenario reached its limit of " + std::to_string(options_.max_frames) +
                           " frames (--max-frames)");
    // The clock is read on every 16th frame, so the time limit can be noticed up to 15 frames
    // late.
    if (options_.max_seconds > 0 && (frames_run_ & 15) == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() > options_.max_seconds)
        throw LimitReached("the scenario ran longer than its limit of " + engine::to_text(options_.max_seconds) +
                           " s of real time (--timeout)");
    check_errors();
    if (options_.trace || narrator_) poll_journal();
    // Watches are read every frame for the trace, else ten times a second of real time (and
    // after every command): often enough for the narration's tenths of a second.
    if (options_.trace || (narrator_ && engine_->time().frame % static_cast<uint64_t>(std::max(1, fps_ / 10)) == 0))
        poll_watches();
}

// Compares the engine's count of escaped errors with the last one seen; the journal supplies just
// the wording.
void Runner::check_errors() {
    uint64_t n = engine_->escaped_errors();
    if (n == errors_seen_) {
        // With no new error, everything journalled so far is skipped, so a later failure quotes a
        // line written after this point.
        error_scan_ = engine::journal().size();
        return;
    }
    // Count and index move on before the allow_errors_ test, so an error that was allowed is not
    // looked at again.
    errors_seen_ = n;
    auto entries = engine::journal().since(error_scan_);
    error_scan_ += entries.size();
    if (allow_errors_) return;
    std::string line;
    for (auto& en : entries)
        if (en.kind == engine::JournalKind::Error && en.text.rfind("Error in ", 0) == 0) {
            line = en.text;
            break;
        }
    // Without an "Error in " line, the last error entry of the stretch is quoted.
    if (line.empty())
        for (auto& en : entries)
            if (en.kind == engine::JournalKind::Error) line = en.text;
    // run_text recognises the start of this message to set the kind "error", so the two texts must
    // change together.
    throw Failure("an error escaped a callback: " + (line.empty() ? std::string("(no error-log line)") : line));
}

void Runner::restart() {
    if (!engine_) return;
    // Done while the old engine exists: the trace takes its times from that engine's clock, and
    // its entries must not share a line with the next engine's frames.
    if (options_.trace || narrator_) poll_journal();
    flush_trace();
    // The running application's facts, which commands may have changed since it started.
    config_.platform = engine::platform::app().is_android() ? "android" : "desktop";
    config_.package_id = engine::platform::app().package_id();
    // Each engine counts real time on its own; adding it here keeps played() running on across the
    // restart.
    played_before_ += engine_->time().real_time;
    engine_.reset();
    // As reset_process(), but the journal is the scenario's record and stays.
    engine::Registry::get().reset_statics();
    engine::input::reset();
    engine::assets::clear();
    reset_process_services();
    eng();
    // Applied after eng(), since this setup is meant for an engine that exists.
    for (auto& apply : kept_setup_) apply();
    // narrate() also tells the pending watch values first, which clears any pending_since measured
    // on the old engine's clock.
    narrate("The application starts again on the same data folder");
}

// Starts the engine if needed. The function is stored after it has run, so one that throws is not
// repeated at a restart.
void Runner::keep_across_restart(std::function<void()> apply) {
    eng();
    apply();
    kept_setup_.push_back(std::move(apply));
}

// Values, paths, journal ----------------------------------------------------------------------------

Context Runner::context(bool for_compare) {
    return Context{[this]() -> engine::Engine& { return eng(); },
                   [this](const std::string& name) -> const engine::Value* {
                       auto it = remembered_.find(name);
                       return it == remembered_.end() ? nullptr : &it->second;
                   },
                   for_compare};
}

engine::GameObject& Runner::object(const std::string& path) { return resolve_object(eng(), path, context().recall); }
Resolved Runner::operand(const std::string& path) { return resolve_operand(eng(), path, context().recall); }

// The mark is a journal index, which stays valid across restart() because the journal is not
// cleared there. Until the first mark it is 0, the start of the run.
void Runner::mark() { mark_ = engine::journal().size(); }
std::vector<engine::JournalEntry> Runner::since_mark() const { return engine::journal().since(mark_); }

// Trace and narration ---------------------------------------------------------------------------------

namespace {
const char* kind_name(engine::JournalKind k) {
    using K = engine::JournalKind;
    // Without a default case, compilers can warn when a new kind is not named here. The names
    // appear in both the trace and the journal tail.
    switch (k) {
        case K::Log: return "log";
        case K::Error: return "error";
        case K::Analytics: return "analytics";
        case K::AdCall: return "ad";
        case K::Url: return "url";
        case K::Sound: return "sound";
        case K::Play: return "play";
        case K::Plugin: return "plugin";
        case K::Animator: return "animator";
        case K::Trigger: return "trigger";
        case K::Spawn: return "spawn";
        case K::Click: return "click";
        case K::Event: return "event";
        case K::Scene: return "scene";
    }
    return "?";
}
}  // namespace

// Handles each journal entry once, for the trace and the narrator together. Callers reach it with
// an engine present, as the trace reads its clock.
void Runner::poll_journal() {
    size_t n = engine::journal().size();
    if (n == journal_seen_) return;
    auto entries = engine::journal().since(journal_seen_);
    journal_seen_ += entries.size();
    for (auto& e : entries) {
        if (options_.trace) {
            // Entries of one frame share a trace line; the first entry of another frame writes out
            // the line before it.
            if (!trace_pending_.empty() && e.frame != trace_frame_) flush_trace();
            if (trace_pending_.empty()) {
                // Read between frames, right after the frame they belong to: its end is now.
                trace_frame_ = e.frame;
                trace_real_ = engine_->time().real_time;
                trace_game_ = engine_->time().time;
            }
            trace_pending_.push_back(e);
        }
        if (!narrator_) continue;
        if (e.kind == engine::JournalKind::Scene) narrate("Scene " + e.text + " loaded");
        if (e.kind == engine::JournalKind::Click) narrate("Pressed " + e.text);
        // Only errors that escaped: other error-log lines are the game's own reports (the push
        // client's status lines are written there).
        if (e.kind == engine::JournalKind::Error && e.text.rfind("Error in ", 0) == 0) narrate("Error: " + e.text);
    }
}

void Runner::flush_trace() {
    if (trace_pending_.empty() && !std::exchange(watch_changed_, false)) return;
    nlohmann::ordered_json line;
    line["frame"] = trace_frame_;
    line["real"] = trace_real_;
    line["game"] = trace_game_;
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (auto& e : trace_pending_) events.push_back({{"kind", kind_name(e.kind)}, {"text", e.text}});
    line["events"] = std::move(events);
    if (!watches_.empty()) {
        // The watched values as they stand at the end of that frame.
        nlohmann::ordered_json watched = nlohmann::ordered_json::object();
        for (const Watch& w : watches_) watched[w.label] = w.last ? nlohmann::ordered_json(*w.last) : nullptr;
        line["watch"] = std::move(watched);
    }
    // Compact output puts one object on one line, which run_text relies on when it splits the
    // trace. Bytes that are not UTF-8 are replaced, where the default handler would throw.
    trace_ += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    trace_pending_.clear();
    watch_changed_ = false;
}

std::string Runner::take_trace() {
    // A failing step leaves what its frame journalled unread.
    if (engine_ && options_.trace) poll_journal();
    flush_trace();
    return std::move(trace_);
}

void Runner::print(const std::string& text) {
    if (narrator_) {
        narrate(text);
        return;
    }
    output_ += text;
    output_ += '\n';
}

void Runner::narrate(const std::string& text) {
    if (!narrator_) return;
    // Values that changed before this event are told before it, settled or not, so the narration
    // keeps its order.
    flush_watches();
    narrator_->line(played(), text);
}

void Runner::watch(const std::string& path, const std::string& label) {
    Watch w;
    w.path = path;
    w.label = label;
    // A path that does not parse leaves the watch in the list with no value to show, and the
    // scenario goes on.
    try {
        w.parsed = parse_path(path);
    } catch (const std::exception&) {
    }
    watches_.push_back(std::move(w));
    // Adding a watch does not start the engine by itself.
    if (engine_) poll_watches();
}

void Runner::poll_watches() {
    // Rebuilt on each call, because the pointers lead into watches_, whose elements can move when
    // a watch is added.
    watch_paths_.clear();
    for (const Watch& w : watches_)
        if (w.parsed) watch_paths_.push_back(&*w.parsed);
    resolve_objects(eng(), watch_paths_, context().recall, watched_);
    // watched_ matches watch_paths_, which leaves out unparsed watches, so it needs an index of
    // its own.
    size_t next = 0;
    for (Watch& w : watches_) {
        // Stays empty when the path did not parse, nothing was found, or reading threw. An object
        // with a Text component shows its text, another one whether it is active.
        std::optional<std::string> now;
        engine::GameObject* found = w.parsed ? watched_[next++] : nullptr;
        try {
            if (auto* t = found ? found->get_component("Text") : nullptr) {
                engine::Value text = t->class_info().field("text")->get(*t);
                if (text.is<std::string>()) {
                    now = std::move(std::get<std::string>(text.v));  // what describe() quotes
                } else {
                    now = engine::describe(text);
                    if (now->size() >= 2) *now = now->substr(1, now->size() - 2);
                }
            } else if (found) {
                now = found->active_in_hierarchy() ? "shown" : "hidden";
            }
        } catch (const std::exception&) {
        }
        if (options_.trace && now != w.seen && engine_) {
            // A change is worth a line of its own even when the journal had nothing.
            uint64_t frame = engine_->time().frame;
            if (!trace_pending_.empty() && trace_frame_ != frame) flush_trace();
            if (trace_pending_.empty()) {
                trace_frame_ = frame;
                trace_real_ = engine_->time().real_time;
                trace_game_ = engine_->time().time;
                watch_changed_ = true;
            }
        }
        w.seen = now;
        // Going back to the told value cancels the wait, and a different value restarts it. If "1"
        // was told, "2" appears at 10.00 and "3" at 10.10, then "3" is told from 10.35 on and "2"
        // is not. An object that vanishes drops what was pending but keeps `last`, so coming back
        // with the same text says nothing.
        if (now == w.last) {
            w.pending.reset();
        } else if (now != w.pending) {
            w.pending = std::move(now);
            w.pending_since = engine_->time().real_time;
        }
    }
    if (!narrator_) return;
    for (Watch& w : watches_)
        if (w.pending && engine_->time().real_time - w.pending_since >= kWatchSettle - 1e-9) {
            // A text not set yet says nothing; the line comes when it is.
            if (!w.pending->empty()) narrator_->line(played(), w.label + ": " + *w.pending);
            // An empty text is recorded here too, so "5", then a settled "", then "5" tells "5" a
            // second time.
            w.last = std::move(w.pending);
            // A moved-from optional still counts as holding a value; without the reset it would be
            // told again.
            w.pending.reset();
        }
}

// Tells pending values without waiting for them to settle. It speaks to narrator_ directly, since
// narrate() calls this method and would recurse.
void Runner::flush_watches() {
    if (!narrator_) return;
    for (Watch& w : watches_)
        if (w.pending) {
            if (!w.pending->empty()) narrator_->line(played(), w.label + ": " + *w.pending);
            w.last = std::move(w.pending);
            w.pending.reset();
        }
}

namespace {
// The journal's last `n` entries, "kind: text" a line, for the report of a run.
std::string journal_tail(size_t n) {
    // The comparison guards the unsigned subtraction: 50 entries with n = 20 start at index 30, 5
    // entries start at 0.
    size_t size = engine::journal().size();
    auto entries = engine::journal().since(size > n ? size - n : 0);
    std::string out;
    for (auto& e : entries) out += std::string(kind_name(e.kind)) + ": " + e.text + "\n";
    return out;
}
}  // namespace

// Entry points --------------------------------------------------------------------------------------

void reset_process() {
    engine::Registry::get().reset_statics();
    engine::journal().clear();
    engine::random::seed(1);
    engine::input::reset();
    engine::assets::clear();
    reset_process_services();
}

namespace {

constexpr size_t kJournalTail = 20;

// Discards log output while it exists; the destructor clears the sink on every way out of the
// scope, exceptions included.
struct QuietLogs {
    QuietLogs() {
        engine::log::set_sink([](engine::log::Level, std::string_view) {});
    }
    ~QuietLogs() { engine::log::set_sink(nullptr); }
};

}  // namespace

Outcome run_text(const std::string& name, const std::string& text, const Options& options,
                 const std::string& base_dir, Narrator* narrator) {
    // Steady time is read for the report only; the run itself never looks at a clock.
    auto started = std::chrono::steady_clock::now();
    Outcome o;
    o.name = name;
    std::vector<Command> commands;
    try {
        // Parsing comes before reset_process(), so a text that fails to parse leaves the process
        // state untouched.
        commands = parse_script(text);
    } catch (const ScriptError& e) {
        o.line = e.line;
        o.message = engine::printable(e.what());
        o.kind = "syntax";
        return o;
    }
    if (commands.empty()) {
        // Most likely a file that was cut short or the wrong one: passing would hide it.
        o.message = "the scenario has no commands";
        o.kind = "syntax";
        return o;
    }
    reset_process();
    // Replaces the fixed seed reset_process() has just set.
    engine::random::seed(options.seed);
    QuietLogs quiet;
    {
        // The inner scope ends the Runner, and with it the engine and its temporary folder, before
        // the second reset_process() below.
        Runner r(options, base_dir, narrator);
        r.name = name;
        // LimitReached is a Failure, so its handler has to come first or limits would be reported
        // as expectations.
        try {
            r.run(commands);
            o.passed = true;
        } catch (const LimitReached& f) {
            o.line = r.line();
            o.message = f.what();
            o.kind = "limit";
        } catch (const Failure& f) {
            o.line = r.line();
            o.message = engine::printable(f.what());
            o.kind = std::string_view(f.what()).rfind("an error escaped", 0) == 0 ? "error" : "expectation";
        } catch (const std::exception& e) {
            o.line = r.line();
            o.message = engine::printable(e.what());
            o.kind = "error";
        }
        o.output = r.take_output();
        // Taken before the reset below empties the journal.
        o.journal = journal_tail(kJournalTail);
        o.played = r.played();
        // Asking started() first matters, because eng() would make an engine just to hash it.
        if (r.started()) o.world_hash = engine::world_pose_hash(r.eng());
        o.trace = r.take_trace();
        if (!o.trace.empty()) {
            // Each line names its scenario, so traces of a suite can be told apart.
            std::string named;
            std::istringstream in(o.trace);
            std::string l;
            std::string prefix =
                "{\"scenario\":" + nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ",";
            while (std::getline(in, l)) named += prefix + l.substr(1) + "\n";
            o.trace = std::move(named);
        }
    }
    reset_process();
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return o;
}

Outcome run_file(const std::string& path, const Options& options, Narrator* narrator) {
    Outcome o;
    o.name = path;
    o.kind = "file";
    // Opened without waiting, so a FIFO or a device cannot hold the run; only regular files run.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        o.message = "cannot read the file";
        return o;
    }
    struct stat st {};
    // Checks the open descriptor, not the path, so the file tested is the one that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        o.message = "cannot read the file: not a regular file";
        return o;
    }
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        // A read interrupted by a signal is tried again; other errors give up the file, and text
        // read so far is not run.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            o.message = "cannot read the file";
            return o;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    std::stringstream s;
    s << text;
    // "scenarios/menu.scn" gives "scenarios"; a bare "menu.scn" has no parent, and "." stands in
    // for it.
    std::string base = fs::path(path).parent_path().string();
    return run_text(path, s.str(), options, base.empty() ? "." : base, narrator);
}

// Parses without running anything or touching process state. A text that parses to no commands
// gives an empty answer here, although run_text fails it.
std::string check_syntax(const std::string& text) {
    try {
        parse_script(text);
    } catch (const ScriptError& e) {
        return std::to_string(e.line) + ": " + engine::printable(e.what());
    }
    return {};
}

}  // namespace scenario

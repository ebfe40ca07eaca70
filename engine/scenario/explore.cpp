/*
 * Plays an application by itself: it presses what each screen offers, follows what happens and
 * reports the screens, presses and faults it met. Explorer::run checks the scenes of the build,
 * plays the starts and then works through a queue of screens, where a screen is a distinct
 * signature taken by look(). Session holds the one running game and the scenario lines it has
 * played; a screen is reached again by replaying its lines from a fresh start. A press is judged
 * by comparing the looks before and after it and by reading the journal entries made in between.
 * The game and the journal are shared by the whole process, so one session runs at a time and is
 * reset between runs. write_findings stores the findings as scenarios and has to come before the
 * report functions if these are to name the files.
 */
#include "engine/scenario/explore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/random.h"
#include "engine/core/scene_files.h"
#include "engine/core/scene_loader.h"
#include "engine/platform/platform.h"
#include "engine/scenario/runner.h"
#include "engine/scenario/values.h"
#include "engine/ui/ui.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

// A word as the scenario language reads it back.
std::string quote(const std::string& w) {
    // An empty word would vanish without quotes, and one that begins with '#' would be read as a
    // comment.
    bool plain = !w.empty() && w.find_first_of(" \t\"\\") == std::string::npos && w[0] != '#';
    if (plain) return w;
    std::string out = "\"";
    for (char c : w) {
        // Quotes and backslashes get a backslash in front: the word a"b is written as "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Paths are resolved here without a script, so no name has a remembered value.
const Recall kNoRecall = [](const std::string&) -> const engine::Value* { return nullptr; };

// A path the scenario language resolves to `go`: the names from its root when they lead there
// (a name shared by an earlier object can lead elsewhere), else the object's place among the
// objects carrying the same kind of component.
std::string path_to(engine::Engine& e, engine::GameObject& go, const char* cls) {
    std::vector<std::string> names;
    for (engine::Transform* t = &go.transform(); t; t = t->parent()) names.push_back(t->game_object().name);
    std::string path;
    // The names were gathered from the object up, so they are joined backwards: Play, Menu, Canvas
    // gives "Canvas/Menu/Play".
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    try {
        // Addresses are compared, because a path that resolves may still have found a namesake. A
        // path that does not resolve at all takes the same way out, to the index below.
        if (&resolve_object(e, path, kNoRecall) == &go) return path;
    } catch (const std::exception&) {
    }
    int index = 0;
    // Counts the objects before `go` in scene order that carry the component, so the third object
    // with a Button becomes "%Button[2]".
    for (const auto& p : e.scene_order()) {
        if (p.object == &go) break;
        if (p.object->get_component(cls)) ++index;
    }
    return fmt::format("%{}[{}]", cls, index);
}

struct Target {
    std::string action;  // "click PATH", "press PATH", "key Escape"
    std::vector<std::string> lines;  // what the scenario does for it, before following it
};

// What a screen looks like now: the scene, what can be pressed, and what is shown.
struct Look {
    std::string scene;
    std::vector<Target> targets;
    std::string signature;  // the scene, what can be pressed and the class-level values
    std::string pressable;  // the scene and what can be pressed
    std::vector<std::pair<std::string, std::string>> statics;  // class-level values, in class order
    std::unordered_set<engine::ObjectId> shown;         // objects active in hierarchy, copies of templates aside
    std::unordered_map<engine::ObjectId, size_t> face;  // a hash of what each shown text and image shows
    std::unordered_map<engine::ObjectId, std::string> face_paths;  // their names from the root
    std::unordered_map<engine::ObjectId, std::string> names;
    std::unordered_map<engine::ObjectId, engine::ObjectId> parents;
};

// Takes a snapshot in one pass over the active objects. Two snapshots can be compared object by
// object within one run, since they are keyed by object id; screens are recognised across runs by
// the signature, which is made of names and values.
Look look(engine::Engine& e) {
    Look l;
    engine::Scene* s = e.active_scene();
    l.scene = s ? s->name : std::string();
    for (const auto& p : e.scene_order()) {
        engine::GameObject& go = *p.object;
        if (!go.active_in_hierarchy()) continue;
        // Copies of templates stay out of the shown objects, so that spawning them does not read
        // as part of the screen appearing. Their texts, pictures and buttons are still taken
        // below.
        if (go.template_origin() == 0) {
            l.shown.insert(go.id());
            l.names[go.id()] = go.name;
            engine::Transform* parent = go.transform().parent();
            // An object without a parent gets 0, which describe looks up like any other id.
            l.parents[go.id()] = parent ? parent->game_object().id() : 0;
        }
        size_t h = 0;
        bool has_face = false;
        if (auto* t = go.get_component<engine::Text>(); t && t->enabled()) {
            h ^= std::hash<std::string>{}(t->text);
            has_face = true;
        }
        if (auto* im = go.get_component<engine::Image>(); im && im->enabled()) {
            // The picture is told by the address of its sprite, not by its contents, so the hash
            // means something within this process alone.
            h ^= std::hash<const void*>{}(im->sprite.get()) * 31;
            has_face = true;
        }
        if (has_face) {
            l.face[go.id()] = h;
            std::string path;
            for (engine::Transform* t = &go.transform(); t; t = t->parent())
                path = t->game_object().name + (path.empty() ? "" : "/" + path);
            l.face_paths[go.id()] = std::move(path);
        }
        if (auto* b = go.get_component<engine::Button>(); b && b->can_click()) {
            std::string path = quote(path_to(e, go, "Button"));
            // The action is both the name under which a press is remembered and, for a click, the
            // line that plays it.
            l.targets.push_back({"click " + path, {"click " + path}});
        }
        if (auto* t = go.get_component<engine::PointerTrigger>(); t && t->enabled()) {
            std::string path = quote(path_to(e, go, "PointerTrigger"));
            // The frame between press and release lets the game see the pointer held down; the key
            // below is played the same way.
            l.targets.push_back({"press " + path, {"press " + path, "frames 1", "release " + path}});
        }
    }
    // Added whatever the scene holds, so a screen without buttons still has one thing to try.
    l.targets.push_back({"key Escape", {"key down Escape", "frames 1", "key up Escape"}});
    l.signature = l.scene;
    for (auto& t : l.targets) l.signature += "\n" + t.action;
    // Copied before the class-level values are added, so that describe can tell a change in what
    // can be pressed from a change in a value.
    l.pressable = l.signature;
    // Class-level values are part of where the player stands: the main menu's first back-key
    // press, say, changes nothing on screen but what the second one does.
    for (const auto& ci : engine::Registry::get().classes())
        for (const engine::StaticFieldInfo& sf : ci->statics) {
            std::string value;
            try {
                value = show(sf.get(), &sf.type);
            } catch (const std::exception& error) {
                // A value that cannot be read enters the signature as its error text, so one
                // failing getter does not end the exploration.
                value = error.what();
            }
            // A name that already has a dot is used as it stands; others get their class in front,
            // as in "Game.score".
            std::string name = sf.name.find('.') == std::string::npos ? ci->name + "." + sf.name : sf.name;
            l.signature += "\n" + name + "=" + value;
            l.statics.emplace_back(std::move(name), std::move(value));
        }
    return l;
}

// One run of the application on a fresh data folder, and the scenario lines it has played.
class Session {
public:
    explicit Session(const Options& o) : options_(o) {}
    ~Session() { stop(); }

    // Starts over: the old run is ended, the process state reset and the generator seeded before
    // the new runner exists, so that each replay begins alike. `lines` must not be this session's
    // own history(), which is emptied before they are read.
    void begin(const std::vector<std::string>& lines) {
        stop();
        reset_process();
        engine::random::seed(options_.seed);
        runner_ = std::make_unique<Runner>(options_, ".", nullptr);
        history_.clear();
        tainted_ = false;
        // The explorer looks at errors itself; the scenarios it writes do not allow them.
        exec("allow errors", false);
        for (auto& l : lines) exec(l);
    }
    void stop() {
        // Makes a second call harmless, so begin, run and the destructor may call it without
        // asking.
        if (!runner_) return;
        // The runner's time has to be added before the runner goes, as played() sums over the
        // runs.
        played_ += runner_->played();
        runner_.reset();
        reset_process();
    }
    bool running() const { return runner_ != nullptr; }

    void exec(const std::string& line, bool record = true) {
        // The line is recorded after it has run, so one that throws does not enter the history.
        runner_->run(parse_script(line));
        if (record) history_.push_back(line);
    }
    // Frames without a line each: the caller records them as one.
    void frames(int n) { runner_->frames(n); }
    // Writes a line into the history without playing it; follow uses it for the frames it has
    // already run.
    void record(std::string line) { history_.push_back(std::move(line)); }

    engine::Engine& eng() { return runner_->eng(); }
    const std::vector<std::string>& history() const { return history_; }
    double played() const { return played_ + (runner_ ? runner_->played() : 0); }
    bool tainted() const { return tainted_; }
    void taint() { tainted_ = true; }

private:
    Options options_;
    std::unique_ptr<Runner> runner_;
    std::vector<std::string> history_;
    double played_ = 0;
    bool tainted_ = false;  // an error escaped in this run: what follows it is not a clean replay
};

// Silences the engine's log while it lives. The destructor clears the sink also when an exception
// ends the run; a sink set earlier is not put back.
struct Quiet {
    Quiet() {
        engine::log::set_sink([](engine::log::Level, std::string_view) {});
    }
    ~Quiet() { engine::log::set_sink(nullptr); }
};

std::string list_names(const std::vector<std::string>& names, size_t most = 4) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < most; ++i) out += (i ? ", " : "") + names[i];
    // Says how many were cut: six names with a bound of four end in " and 2 more".
    if (names.size() > most) out += fmt::format(" and {} more", names.size() - most);
    return out;
}

class Explorer {
public:
    explicit Explorer(const ExploreOptions& o) : o_(o), session_(o.run) {}

    // The report is moved out at the end, so an Explorer is good for one run.
    ExploreReport run() {
        Quiet quiet;
        auto started = std::chrono::steady_clock::now();
        engine::BuildOrder build = engine::read_build_order(o_.run.scenes_dir);
        report_.build = build.scenes;
        check_scenes();
        // At least 1, because follow divides by it.
        fps_ = std::max(1, o_.run.fps);
        if (start()) explore_all();
        session_.stop();
        // Compares by name with the scenes seen in the journal, and keeps the order of the build.
        for (auto& s : report_.build)
            if (std::find(report_.scenes_reached.begin(), report_.scenes_reached.end(), s) == report_.scenes_reached.end())
                report_.unreached.push_back(s);
        report_.played = session_.played();
        report_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return std::move(report_);
    }

private:
    // A scene of the build that does not load is a finding of its own, replayed by loading it.
    void check_scenes() {
        for (auto& name : report_.build) {
            std::vector<std::string> problems;
            try {
                engine::EngineConfig cfg;
                cfg.scenes_dir = o_.run.scenes_dir;
                // A new engine for each scene, so that nothing left by one check can influence the
                // next.
                engine::Engine e(cfg);
                engine::check_scene_file(e, o_.run.scenes_dir, name + ".json");
            } catch (const engine::SceneLoadError& err) {
                problems = err.problems;
            } catch (const std::exception& err) {
                problems.push_back(name + ".json: " + err.what());
            }
            // Comes after the try block, where the engine has already been destroyed, and before
            // the next one is made.
            reset_process();
            if (problems.empty()) continue;
            ExploreFinding f;
            f.kind = "scene check";
            f.scene = name;
            for (auto& p : problems) f.message += (f.message.empty() ? "" : "; ") + p;
            f.scenario = header("loading scene " + quote(name) + " fails its checks", f.message) + "load " + quote(name) + "\n";
            report_.findings.push_back(std::move(f));
        }
    }

    // The opening of a scenario file: two facts as comment lines, then the settings, which have to
    // stand before the first line that is played.
    std::string header(const std::string& what, const std::string& message) const {
        std::string h = "# Written by roboshift explore: " + what + ":\n#   " + message + "\n";
        h += "# It replays the presses that led there, from a fresh data folder, and fails the same way.\n";
        h += fmt::format("platform {}\nfps {}\nseed {}\n", o_.run.platform, fps_, o_.run.seed);
        return h;
    }

    // Setup lines without the blank and comment ones, then the load. start() relies on the load
    // being last, since it plays that line apart from the rest.
    std::vector<std::string> prelude(const std::string& start) const {
        std::vector<std::string> lines;
        std::istringstream in(o_.setup);
        for (std::string l; std::getline(in, l);) {
            size_t first = l.find_first_not_of(" \t\r");
            if (first == std::string::npos || l[first] == '#') continue;
            lines.push_back(l);
        }
        lines.push_back("load " + quote(start));
        return lines;
    }

    // Each start goes through the same steps as a press: loaded, then followed.
    bool start() {
        report_.starts = o_.starts;
        // Without a given start, the first scene of the build is taken, or scene 0 by its index
        // when the build lists none.
        if (report_.starts.empty()) report_.starts.push_back(report_.build.empty() ? "0" : report_.build.front());
        for (const std::string& start : report_.starts) {
            size_t mark = engine::journal().size();
            try {
                session_.begin({});
                auto lines = prelude(start);
                for (size_t i = 0; i + 1 < lines.size(); ++i) session_.exec(lines[i]);
                // Taken again after the setup lines, so that the scenes gathered below are those
                // of the load and what follows it.
                mark = engine::journal().size();
                session_.exec(lines.back());
            } catch (const std::exception& e) {
                report_.start_error = start + ": " + e.what();
                // One start that fails ends the exploration: run() then skips the pressing and
                // reports the error.
                return false;
            }
            std::vector<std::string> loads;
            follow(loads, mark);
            collect_scenes(mark);
            Look now = look(session_.eng());
            // Two starts that look the same share one screen, and the path of the first is kept
            // for it.
            auto it = by_signature_.find(now.signature);
            at_ = it == by_signature_.end() ? add_screen(now, 0) : it->second;
        }
        return true;
    }

    // Has to be called while the session stands on the new screen, because its history becomes the
    // path that leads back there. The screens and the two lists of paths grow together, so one
    // index serves all three.
    int add_screen(const Look& l, int depth) {
        int index = static_cast<int>(report_.screens.size());
        report_.screens.push_back({l.scene, {}, depth});
        for (auto& t : l.targets) report_.screens.back().targets.push_back(t.action);
        by_signature_[l.signature] = index;
        paths_.push_back(session_.history());
        tainted_paths_.push_back(session_.tainted());
        pending_.push_back(index);
        return index;
    }

    // Runs frames until `settle` real seconds have passed without a scene load (or `max_follow`
    // in all), recorded as `frames` lines. A rewarded video the game starts plays to its end: the
    // SDK's completion follows the frames in which it was shown.
    void follow(std::vector<std::string>& loads, size_t mark) {
        // A quarter of a second at a time: 15 frames at 60 frames per second. Below 4 the division
        // gives 0, so at least one frame is run.
        const int chunk = std::max(1, fps_ / 4);
        const double step = static_cast<double>(chunk) / fps_;
        double quiet = 0, followed = 0;
        int run = 0;  // frames not recorded yet
        size_t seen = mark;
        while (true) {
            session_.frames(chunk);
            run += chunk;
            followed += step;
            // Reads the entries made since the last look. In the first round these include what
            // the press itself wrote, as `seen` starts at the caller's mark.
            auto entries = engine::journal().since(seen);
            seen += entries.size();
            bool loaded = false, video = false;
            for (auto& en : entries) {
                if (en.kind == engine::JournalKind::Scene) {
                    loads.push_back(en.text);
                    loaded = true;
                }
                if (en.kind == engine::JournalKind::AdCall && en.text.rfind("show_rewarded ", 0) == 0) video = true;
            }
            if (video && o_.complete_videos) {
                // The frames so far are written down before the event, so that a replay delivers
                // it at the same frame. exec records the event's own line.
                session_.record(fmt::format("frames {}", run));
                run = 0;
                session_.exec("ad event onRewardedVideoAdCompleted");
            }
            // A load starts the quiet time again. With a settle time of 1 s and steps of 0.25 s,
            // four steps in a row without a load end the loop.
            quiet = loaded ? 0 : quiet + step;
            if (engine::platform::app().quit_requested()) break;
            // The small allowance absorbs the rounding from adding up steps such as 1/3, which
            // could otherwise cost a further step.
            if (quiet >= o_.settle - 1e-9 || followed >= o_.max_follow - 1e-9) break;
        }
        // Nothing is left to write when the loop ended right after a video's event.
        if (run) session_.record(fmt::format("frames {}", run));
    }

    // Adds the scenes loaded since `mark`, without repeats and in the order first reached.
    void collect_scenes(size_t mark) {
        for (auto& en : engine::journal().since(mark))
            if (en.kind == engine::JournalKind::Scene &&
                std::find(report_.scenes_reached.begin(), report_.scenes_reached.end(), en.text) ==
                    report_.scenes_reached.end())
                report_.scenes_reached.push_back(en.text);
    }

    // Asked before a press, not during one, so the last press may carry the play time past its
    // bound.
    bool out_of_budget() {
        if (static_cast<int>(report_.presses.size()) >= o_.max_presses) {
            report_.stopped = fmt::format("the bound of {} presses", o_.max_presses);
            return true;
        }
        if (session_.played() >= o_.max_time) {
            report_.stopped = fmt::format("the bound of {} s of play", o_.max_time);
            return true;
        }
        return false;
    }

    void explore_all() {
        // Pressing adds screens to the queue as it goes; the loop ends when none is left or a
        // bound is reached.
        while (!pending_.empty()) {
            // Screens that offer something not pressed yet in their scene come first, in the order
            // found; the others only within the bound of screens per scene.
            auto novel = std::find_if(pending_.begin(), pending_.end(), [&](int i) {
                const ExploreScreen& sc = report_.screens[static_cast<size_t>(i)];
                // A target counts as new when its scene and action were not pressed together
                // before, whichever screen of that scene offered it.
                return std::any_of(sc.targets.begin(), sc.targets.end(),
                                   [&](const std::string& a) { return !pressed_.count({sc.scene, a}); });
            });
            const bool is_novel = novel != pending_.end();
            auto pick = is_novel ? novel : pending_.begin();
            // The index is copied first, because erasing invalidates the iterator.
            int s = *pick;
            pending_.erase(pick);
            // Screens with something new are counted as well but not held back. With a bound of 3,
            // a fourth screen of the scene is dropped if it offers nothing new, and pressed
            // through if it does.
            if (++expanded_[report_.screens[static_cast<size_t>(s)].scene] > o_.max_screens_per_scene && !is_novel)
                continue;
            learn_what_changes_by_itself(s);
            // Targets by action, so a replay that offers them in another order still finds them.
            const std::vector<std::string> actions = report_.screens[static_cast<size_t>(s)].targets;
            bool all = true;
            // The actions are a copy, because press can add a screen, and a growing list of
            // screens would leave a reference to its contents dangling.
            for (const std::string& action : actions) {
                if (out_of_budget()) return;
                // A press usually leads away, so the path is replayed before the next one. If the
                // screen cannot be reached again, its remaining actions are given up and it is not
                // marked as pressed through.
                if (!back_at(s)) {
                    all = false;
                    break;
                }
                press(s, action);
            }
            report_.screens[static_cast<size_t>(s)].pressed_through = all;
        }
    }

    // The first time a scene's screen is pressed through, the run stands on it for as long as a
    // press is followed, without pressing: the texts and pictures that change meanwhile (a
    // countdown, a loading bar) change by themselves and are not counted as a press's doing.
    void learn_what_changes_by_itself(int s) {
        const std::string& scene = report_.screens[static_cast<size_t>(s)].scene;
        if (changes_by_itself_.count(scene)) return;
        // The entry is made before anything can fail, so a scene whose screen cannot be reached is
        // not tried a second time.
        std::set<std::string>& by_itself = changes_by_itself_[scene];
        if (!back_at(s)) return;
        try {
            Look before = look(session_.eng());
            std::vector<std::string> loads;
            // Marked at the end of the journal, so nothing written before the wait counts as a
            // load.
            follow(loads, engine::journal().size());
            Look after = look(session_.eng());
            for (auto& [id, h] : after.face) {
                // Objects present in both looks are compared; one that appeared meanwhile is not
                // counted as a change. Paths are kept instead of ids, since later comparisons come
                // from other runs.
                auto it = before.face.find(id);
                if (it != before.face.end() && it->second != h) by_itself.insert(after.face_paths.at(id));
            }
        } catch (const std::exception&) {
        }
        at_ = -1;  // what follows starts from a replay
    }

    // Makes the current run stand on screen s, replaying its path when it does not.
    bool back_at(int s) {
        // The running game is good enough if it stands on s, no error has escaped in it and it has
        // not asked to quit. Otherwise the path is played again from a fresh start.
        if (session_.running() && at_ == s && !session_.tainted() && !engine::platform::app().quit_requested())
            return true;
        // The same presses on a fresh data folder with the same seed should lead to the same
        // screen; when they do not, the game depends on something the run does not control, and
        // the screen's remaining presses go.
        std::string lost;
        try {
            // This plays the whole path; an exception on the way is reported below as a path that
            // cannot be played again.
            session_.begin(paths_[static_cast<size_t>(s)]);
            ++report_.replays;
            Look l = look(session_.eng());
            auto it = by_signature_.find(l.signature);
            // Notes where the replay really ended, which may be another known screen, or -1 for
            // one not seen before.
            at_ = it == by_signature_.end() ? -1 : it->second;
            if (at_ != s)
                lost = fmt::format("the presses that first led to screen {} lead to {} when played again", s,
                                   l.scene.empty() ? std::string("no scene") : "another screen of " + l.scene);
        } catch (const std::exception& e) {
            at_ = -1;
            lost = fmt::format("the presses that first led to screen {} cannot be played again: {}", s, e.what());
        }
        if (lost.empty()) return true;
        ExploreFinding f;
        f.kind = "replay";
        f.scene = report_.screens[static_cast<size_t>(s)].scene;
        f.message = lost;
        f.scenario = header("a replay that does not lead back", f.message);
        for (auto& line : paths_[static_cast<size_t>(s)]) f.scenario += line + "\n";
        report_.findings.push_back(std::move(f));
        return false;
    }

    // Expects that back_at(s) has just succeeded. It plays one action, follows it, describes the
    // outcome and registers the screen it led to.
    void press(int s, const std::string& action) {
        engine::Engine& e = session_.eng();
        Look before = look(e);
        const Target* target = nullptr;
        // The pointer leads into `before`, which lives until the end of the call.
        for (auto& t : before.targets)
            if (t.action == action) target = &t;
        // An action that is not offered now is passed over without an entry in the report.
        if (!target) return;
        const uint64_t errors_before = e.escaped_errors();
        const size_t mark = engine::journal().size();
        // Noted before the lines are played, so a press that is refused also counts as tried and
        // no longer makes a screen new.
        pressed_.insert({before.scene, action});
        ExplorePress p;
        p.scene = before.scene;
        p.screen = s;
        p.action = action;
        try {
            for (auto& line : target->lines) session_.exec(line);
            follow(p.loads, mark);
        } catch (const std::exception& ex) {
            // The language refused the press itself; nothing of it reached the game.
            p.led_to = std::string("could not be pressed: ") + ex.what();
            report_.presses.push_back(std::move(p));
            // Forces a replay before the next press, since some of the target's lines may have
            // been played before one was refused.
            session_.taint();
            return;
        }
        collect_scenes(mark);
        auto entries = engine::journal().since(mark);
        if (session_.eng().escaped_errors() != errors_before) {
            for (auto& en : entries)
                if (en.kind == engine::JournalKind::Error && en.text.rfind("Error in ", 0) == 0) p.errors.push_back(en.text);
            if (p.errors.empty()) p.errors.push_back("(an error escaped without an error-log line)");
        }
        p.quits = engine::platform::app().quit_requested();
        // After a quit nothing is looked at, and describe leaves the empty look alone.
        Look after = p.quits ? Look{} : look(session_.eng());
        describe(p, before, after, entries);
        const bool had_errors = !p.errors.empty();
        if (had_errors) add_error_findings(p);
        if (p.quits) {
            at_ = -1;
        } else {
            auto it = by_signature_.find(after.signature);
            if (it == by_signature_.end()) {
                // The depth counts presses from a start: a screen first reached from one at depth
                // 2 gets depth 3. A later, shorter way to it does not lower the number.
                p.to_screen = add_screen(after, report_.screens[static_cast<size_t>(s)].depth + 1);
                p.new_screen = true;
            } else {
                p.to_screen = it->second;
            }
            at_ = p.to_screen;
        }
        // Makes back_at replay before the next press, even if the run still stands on the wanted
        // screen.
        if (had_errors) session_.taint();
        report_.presses.push_back(std::move(p));
        if (o_.progress) {
            ExploreProgress pr;
            pr.presses = static_cast<int>(report_.presses.size());
            pr.max_presses = o_.max_presses;
            pr.screens = static_cast<int>(report_.screens.size());
            pr.queued = static_cast<int>(pending_.size());
            pr.scenes_reached = static_cast<int>(report_.scenes_reached.size());
            pr.scenes_in_build = static_cast<int>(report_.build.size());
            // Read from the stored press, because `p` was moved from above.
            pr.scene = report_.presses.back().scene;
            o_.progress(pr);
        }
    }

    // One finding for each distinct error line. Later presses that raise the same line add to its
    // count, and the action and scenario stay those of the first.
    void add_error_findings(const ExplorePress& p) {
        for (auto& line : p.errors) {
            auto it = finding_by_line_.find(line);
            if (it != finding_by_line_.end()) {
                report_.findings[it->second].times++;
                continue;
            }
            ExploreFinding f;
            f.kind = "error";
            f.scene = p.scene;
            f.action = p.action;
            f.message = line;
            std::string what = "on " + quote(p.scene) + ", " + p.action + " lets an error escape";
            f.scenario = header(what, line);
            if (session_.tainted() || tainted_paths_[static_cast<size_t>(p.screen)])
                f.scenario += "# An earlier press on the way raised an error of its own: the replay fails there first.\n";
            // The history already holds the press and the frames that followed it, so the scenario
            // ends where the error had occurred.
            for (auto& l : session_.history()) f.scenario += l + "\n";
            // The size before the finding is added is the index it will have.
            finding_by_line_[line] = report_.findings.size();
            report_.findings.push_back(std::move(f));
        }
    }

    // The press in words, from what changed and what the journal says.
    void describe(ExplorePress& p, const Look& before, const Look& after, const std::vector<engine::JournalEntry>& entries) {
        std::vector<std::string> parts;
        if (!p.loads.empty()) parts.push_back("loads " + list_names(p.loads, 6));
        if (p.quits) parts.push_back("quits the application");
        // After a load nearly every object is a different one, so a comparison would list the
        // whole scene; the names of the scenes loaded say enough.
        if (!p.quits && p.loads.empty()) {
            // Topmost objects that appeared or went, by name.
            auto appeared = [&](engine::ObjectId id) { return after.shown.count(id) && !before.shown.count(id); };
            auto went = [&](engine::ObjectId id) { return before.shown.count(id) && !after.shown.count(id); };
            std::vector<std::string> shown, hidden;
            // An object is named if it appeared and its parent did not. A panel that opens with
            // three buttons inside is listed once, under its own name.
            for (auto id : after.shown)
                if (appeared(id) && !appeared(after.parents.at(id))) shown.push_back(after.names.at(id));
            for (auto id : before.shown)
                if (went(id) && !went(before.parents.at(id))) hidden.push_back(before.names.at(id));
            // The sets have no fixed order, so the names are sorted to give the same wording for
            // the same change.
            std::sort(shown.begin(), shown.end());
            std::sort(hidden.begin(), hidden.end());
            if (!shown.empty()) parts.push_back("shows " + list_names(shown));
            if (!hidden.empty()) parts.push_back("hides " + list_names(hidden));
            int changed = 0;
            const std::set<std::string>& by_itself = changes_by_itself_[p.scene];
            for (auto& [id, h] : after.face) {
                auto it = before.face.find(id);
                // Leaves out texts and pictures that just appeared, which are covered by "shows",
                // and those known to change without a press.
                if (it != before.face.end() && it->second != h && !by_itself.count(after.face_paths.at(id))) ++changed;
            }
            if (changed) parts.push_back(fmt::format("changes {} text{} or picture{}", changed, changed == 1 ? "" : "s", changed == 1 ? "" : "s"));
            // Said when no object came or went, since that would already explain the difference.
            if (after.pressable != before.pressable && shown.empty() && hidden.empty())
                parts.push_back("changes what can be pressed");
            std::vector<std::string> statics;
            // Both lists were filled in class order, so equal places hold the same value.
            for (size_t i = 0; i < after.statics.size() && i < before.statics.size(); ++i)
                if (after.statics[i] != before.statics[i])
                    statics.push_back(after.statics[i].first + " " + after.statics[i].second);
            if (!statics.empty()) parts.push_back("sets " + list_names(statics, 3));
        }
        // Sounds and log lines are counted apart: they do not make a press count as having done
        // something.
        int spawns = 0, logs = 0, sounds = 0, animations = 0;
        std::vector<std::string> ads, analytics, urls, plugins;
        for (auto& en : entries) {
            switch (en.kind) {
                case engine::JournalKind::Spawn: ++spawns; break;
                case engine::JournalKind::Log: ++logs; break;
                case engine::JournalKind::Sound: ++sounds; break;
                case engine::JournalKind::AdCall: ads.push_back(en.text); break;
                case engine::JournalKind::Analytics: analytics.push_back(en.text); break;
                case engine::JournalKind::Url: urls.push_back(en.text); break;
                case engine::JournalKind::Plugin: plugins.push_back(en.text); break;
                case engine::JournalKind::Animator:
                case engine::JournalKind::Trigger: ++animations; break;
                default: break;
            }
        }
        if (spawns) parts.push_back(fmt::format("spawns {} object{}", spawns, spawns == 1 ? "" : "s"));
        if (animations) parts.push_back(fmt::format("sets {} animator parameter{}", animations, animations == 1 ? "" : "s"));
        if (!ads.empty()) parts.push_back("ad calls " + list_names(ads, 3));
        if (!analytics.empty()) parts.push_back("analytics " + list_names(analytics, 3));
        if (!urls.empty()) parts.push_back("opens " + list_names(urls, 2));
        if (!plugins.empty()) parts.push_back("plug-in " + list_names(plugins, 2));
        if (!p.errors.empty())
            parts.push_back(fmt::format("{} escaped error{}", p.errors.size(), p.errors.size() == 1 ? "" : "s"));
        // Nothing on screen, in the values or in the journal's other kinds. A press that merely
        // made a noise reads "nothing visible (1 sound)".
        p.nothing = parts.empty();
        if (p.nothing) {
            std::string aside;
            if (sounds) aside += fmt::format("{} sound{}", sounds, sounds == 1 ? "" : "s");
            if (logs) aside += fmt::format("{}{} log line{}", aside.empty() ? "" : ", ", logs, logs == 1 ? "" : "s");
            p.led_to = aside.empty() ? "nothing" : "nothing visible (" + aside + ")";
        } else {
            p.led_to.clear();
            for (auto& part : parts) p.led_to += (p.led_to.empty() ? "" : "; ") + part;
        }
    }

    ExploreOptions o_;
    Session session_;
    ExploreReport report_;
    int fps_ = 60;
    int at_ = -1;  // the screen the current run stands on, -1 when none known
    // Screens waiting to be pressed through, as indexes into the report's screens.
    std::deque<int> pending_;
    // From a look's signature to its screen; this decides whether a screen is new.
    std::map<std::string, int> by_signature_;
    std::vector<std::vector<std::string>> paths_;  // per screen: the lines that lead to it
    std::vector<bool> tainted_paths_;
    // From an error line to its place in the report's findings, which are added at the end and not
    // removed, so the index stays valid.
    std::map<std::string, size_t> finding_by_line_;
    std::map<std::string, int> expanded_;  // screens pressed through, per scene
    std::map<std::string, std::set<std::string>> changes_by_itself_;  // per scene: texts and pictures, by path
    std::set<std::pair<std::string, std::string>> pressed_;  // scene and action, once pressed anywhere
};

}  // namespace

ExploreReport explore(const ExploreOptions& options) { return Explorer(options).run(); }

// Writes the scenarios as finding-1.scn, finding-2.scn and so on, and notes the path in each
// finding, which is why the report is not const. The folder is not created when there is nothing
// to write.
std::vector<std::string> write_findings(ExploreReport& report, const std::string& dir) {
    std::vector<std::string> files;
    if (report.findings.empty()) return files;
    fs::create_directories(dir);
    int n = 0;
    for (auto& f : report.findings) {
        fs::path file = fs::path(dir) / fmt::format("finding-{}.scn", ++n);
        // Binary mode keeps the line ends as they are on every platform; an older file of the same
        // name is replaced.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << f.scenario;
        // Catches a file that could not be opened too, since writing to such a stream does nothing
        // but leave it failed.
        if (!out) throw std::runtime_error("cannot write " + file.string());
        f.file = file.string();
        files.push_back(f.file);
    }
    return files;
}

std::string report_text(const ExploreReport& r) {
    std::ostringstream o;
    if (!r.start_error.empty()) o << "The start failed: " << r.start_error << "\n";
    o << fmt::format("{} screens, {} presses ({} replays), {:.1f} s of play in {:.2f} s{}\n", r.screens.size(),
                     r.presses.size(), r.replays, r.played, r.seconds,
                     r.stopped.empty() ? std::string() : "; stopped by " + r.stopped);
    o << "Started from: " << list_names(r.starts, r.starts.size()) << "\n";
    o << fmt::format("Scenes reached ({} of {}): {}\n", r.scenes_reached.size(), r.build.size(),
                     list_names(r.scenes_reached, r.scenes_reached.size()));
    if (!r.unreached.empty()) o << "Never reached: " << list_names(r.unreached, r.unreached.size()) << "\n";
    o << "Screens:\n";
    for (size_t i = 0; i < r.screens.size(); ++i)
        o << fmt::format("  [{}] {} (depth {}): {} thing{} to press{}\n", i, r.screens[i].scene, r.screens[i].depth,
                         r.screens[i].targets.size(), r.screens[i].targets.size() == 1 ? "" : "s",
                         r.screens[i].pressed_through ? "" : ", not pressed through");
    o << "Presses:\n";
    for (auto& p : r.presses) {
        // No screen is named after a quit, nor when the number is negative because the press led
        // to none.
        std::string to = p.quits ? "" : p.to_screen < 0 ? "" : fmt::format(" [{}{}]", p.new_screen ? "new " : "", p.to_screen);
        o << fmt::format("  [{}] {}: {} -> {}{}\n", p.screen, p.scene, p.action, p.led_to, to);
    }
    // Those that did nothing wherever they were pressed.
    std::map<std::pair<std::string, std::string>, bool> idle;
    for (auto& p : r.presses) {
        // The first press of a pair sets its flag, and each later one can only clear it: a button
        // that did nothing on one screen and opened a panel on another is not listed.
        auto [it, added] = idle.try_emplace({p.scene, p.action}, p.nothing);
        if (!added) it->second = it->second && p.nothing;
    }
    std::erase_if(idle, [](const auto& e) { return !e.second; });
    if (!idle.empty()) {
        o << "Doing nothing:\n";
        for (auto& [key, _] : idle) o << "  " << key.first << ": " << key.second << "\n";
    }
    if (!r.findings.empty()) {
        o << "Findings:\n";
        for (auto& f : r.findings) {
            o << "  " << f.kind << " on " << f.scene;
            // Findings from a scene check or a failed replay belong to no press, so they have no
            // action and no count.
            if (!f.action.empty()) o << ", " << f.action << fmt::format(" ({})", f.times == 1 ? "once" : std::to_string(f.times) + " times");
            o << ": " << f.message;
            if (!f.file.empty()) o << " -> " << f.file;
            o << "\n";
        }
    }
    o << (r.clean() ? std::string("Clean: no finding, every scene of the build reached.")
                    : fmt::format("{} finding{}, {} scene{} never reached.", r.findings.size(),
                                  r.findings.size() == 1 ? "" : "s", r.unreached.size(),
                                  r.unreached.size() == 1 ? "" : "s"))
      << "\n";
    return o.str();
}

std::string report_json(const ExploreReport& r) {
    // The ordered kind keeps the keys in the order they are added here, where the plain one would
    // sort them.
    nlohmann::ordered_json j;
    j["clean"] = r.clean();
    j["start_error"] = r.start_error;
    j["stopped"] = r.stopped;
    j["played"] = r.played;
    j["seconds"] = r.seconds;
    j["replays"] = r.replays;
    j["build"] = r.build;
    j["starts"] = r.starts;
    j["scenes_reached"] = r.scenes_reached;
    j["unreached"] = r.unreached;
    // Adding a key can move the values of an ordered object, so the reference is used up before
    // the next key is added; presses and findings follow the same rule.
    auto& screens = j["screens"] = nlohmann::ordered_json::array();
    for (auto& s : r.screens)
        screens.push_back(
            {{"scene", s.scene}, {"depth", s.depth}, {"pressed_through", s.pressed_through}, {"targets", s.targets}});
    auto& presses = j["presses"] = nlohmann::ordered_json::array();
    for (auto& p : r.presses)
        presses.push_back({{"scene", p.scene},
                           {"screen", p.screen},
                           {"action", p.action},
                           {"led_to", p.led_to},
                           {"loads", p.loads},
                           {"to_screen", p.to_screen},
                           {"new_screen", p.new_screen},
                           {"nothing", p.nothing},
                           {"quits", p.quits},
                           {"errors", p.errors}});
    // `file` is empty unless write_findings has run on this report; the scenario's text is
    // included either way.
    auto& findings = j["findings"] = nlohmann::ordered_json::array();
    for (auto& f : r.findings)
        findings.push_back({{"kind", f.kind},
                            {"scene", f.scene},
                            {"action", f.action},
                            {"message", f.message},
                            {"times", f.times},
                            {"file", f.file},
                            {"scenario", f.scenario}});
    // Bytes that are not valid UTF-8, as a game's text may contain, are replaced instead of making
    // dump throw. Other characters are written as they are, not as escapes.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace scenario

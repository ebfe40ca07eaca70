// The explorer: presses every button, pointer trigger and the back key of every screen it reaches,
// breadth first from a start scene, and reports where each press led. A screen is a scene with
// one set of things that can be pressed; it is reached again by replaying, in a fresh engine on a
// fresh data folder, the presses that first led to it, so every finding comes with a scenario
// that replays it. docs/explore.md describes the choices.
//
//   scenario::ExploreOptions o;
//   o.run.scenes_dir = "scenes";
//   scenario::ExploreReport r = scenario::explore(o);
//   std::cout << scenario::report_text(r);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scenario/scenario.h"

namespace scenario {

struct ExploreProgress {
    int presses = 0;
    int max_presses = 0;
    int screens = 0;       // screens found so far
    int queued = 0;        // screens found but not yet pressed through
    int scenes_reached = 0;
    int scenes_in_build = 0;
    std::string scene;     // where the press was made
};

struct ExploreOptions {
    Options run;               // scenes, assets, platform, fps, seed (data_dir is ignored: every run is fresh)
    // Scenes by name or build index, each the root of its own part of the search (a scene that
    // play never opens is pressed through from its own start); none: the first scene of the build.
    std::vector<std::string> starts;
    std::string setup;         // scenario commands run before the start scene is loaded
    int max_presses = 400;     // presses in all, the replays not counted
    double max_time = 7200;    // seconds of play over every run, replays included
    double settle = 12;        // real seconds a press is followed after its last scene load
    double max_follow = 60;    // real seconds one press is followed at most
    // Screens of one scene pressed through at most, among those that offer nothing not pressed
    // before in that scene (a screen with something new is always pressed through): the gameplay
    // scenes' buttons combine into more screens than any bound would cover.
    int max_screens_per_scene = 8;
    // A rewarded video the game shows is reported completed, as the SDK would once it has played.
    bool complete_videos = true;
    std::function<void(const ExploreProgress&)> progress;  // after every press
};

struct ExplorePress {
    std::string scene;         // where it was pressed
    int screen = 0;            // index into ExploreReport::screens
    std::string action;        // "click PATH", "press PATH" (a pointer trigger), "key Escape"
    std::string led_to;        // in words: "loads MainMenu3_389", "shows DialogExit", "nothing"
    std::vector<std::string> loads;  // scenes loaded, in order
    int to_screen = -1;        // the screen it ended on
    bool new_screen = false;   // first seen through this press
    bool nothing = false;      // nothing visible happened (sounds and log lines aside)
    bool quits = false;
    std::vector<std::string> errors;  // error-log lines of errors that escaped a callback
};

struct ExploreScreen {
    std::string scene;
    std::vector<std::string> targets;  // the actions it offers, in scene order, the back key last
    int depth = 0;                     // presses from the start
    bool pressed_through = false;      // false: a bound stopped the explorer before its presses
};

struct ExploreFinding {
    // "error" (escaped a callback), "scene check" (a scene of the build that does not load) or
    // "replay" (the presses that led to a screen lead elsewhere when played again)
    std::string kind;
    std::string scene;         // where it showed
    std::string action;        // the press that raised it; empty for a scene check
    std::string message;
    int times = 1;             // presses that raised this same line
    std::string scenario;      // a scenario that replays it and fails the same way
    std::string file;          // where write_findings put it
};

struct ExploreReport {
    std::vector<std::string> build;           // the build order
    std::vector<std::string> starts;          // where the search began
    std::vector<std::string> scenes_reached;  // in the order first reached
    std::vector<std::string> unreached;       // scenes of the build never reached
    std::vector<ExploreScreen> screens;
    std::vector<ExplorePress> presses;
    std::vector<ExploreFinding> findings;
    int replays = 0;           // fresh runs made to get back to a screen
    double played = 0;         // seconds of play over every run
    double seconds = 0;        // wall time of the exploration (report only)
    std::string stopped;       // empty when every screen was pressed through, else the bound that stopped it
    std::string start_error;   // a start scene could not be loaded or the setup failed
    // Clean: the start worked, no finding, every scene of the build reached.
    bool clean() const { return start_error.empty() && findings.empty() && unreached.empty(); }
};

ExploreReport explore(const ExploreOptions& options);

// Writes each finding's scenario into `dir` (made when needed) as finding-N.scn and records the
// file in the finding. Answers the files written.
std::vector<std::string> write_findings(ExploreReport& report, const std::string& dir);

std::string report_text(const ExploreReport& report);
std::string report_json(const ExploreReport& report);

}  // namespace scenario

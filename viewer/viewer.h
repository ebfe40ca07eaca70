// `roboshift view`: the engine in a window. docs/viewer.md describes what it draws and how the
// window's input reaches the game.
#pragma once

#include <string>
#include <vector>

#include "engine/core/subsystem.h"

namespace viewer {

struct ViewOptions {
    engine::EngineConfig config;  // folders, platform, seed, fps
    std::string scene;            // name or build index; empty: the first scene of the build
    std::string scenario_file;    // play this scenario in the window instead
    double speed = 1;             // scenario playback: real seconds run this many times faster
    double hold = 3;              // seconds the scenario's verdict stays on screen
    std::string record_file;      // write what the person does as a scenario
    std::string screenshot_file;  // with frames: save the window as a PNG after that many frames
    int frames = 0;               // run this many frames and exit (0: until the window closes)
    std::string input_file;       // window events to feed in at given frames (see docs/viewer.md)
    int width = 1280, height = 720;
    bool overlay = false;         // start with the overlay shown (F1 toggles it)
    bool fresh = false;           // a new empty data folder for this run
    bool fps_given = false;       // --fps was written: it overrides a scenario's own `fps` line
};

// Whether this build has a window (SDL2, OpenGL and Dear ImGui were found).
bool available();

// Reads a PNG as RGBA rows from the top (what --screenshot writes); false when it cannot, and
// always in a build without the window.
bool read_png(const std::string& file, int& width, int& height, std::vector<unsigned char>& rgba);

// Runs the viewer; answers the exit status. Without a display it says so in one line on
// standard error and answers 1.
int run(const ViewOptions& options);

}  // namespace viewer

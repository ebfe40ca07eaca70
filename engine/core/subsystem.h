// Pieces of the platform that live beside the core (physics, settings, SDK stand-ins) plug into
// the engine here, so the core never includes them. Each registers a factory from a static
// initialiser; every engine makes one instance of each, in `order`, and drops them in reverse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/journal.h"

namespace engine {

class Engine;

struct EngineConfig {
    std::string data_dir;    // settings store and journals; must exist or be creatable
    std::string assets_dir;  // packaged files
    std::string scenes_dir;  // scene files and build.json
    std::string platform = "desktop";  // "android" or "desktop"
    std::string package_id = "com.roboshift.game";
    int fps = 60;            // fixed real frame time 1/fps for headless runs
    uint64_t seed = 1;
    // Scenario runs are deterministic: simulated services act only when told to.
    bool deterministic = true;
    // The data folder is deleted when the run ends: what is stored there need not survive a crash.
    bool throwaway_data = false;
};

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // At the start of each frame, before input is applied (main thread).
    virtual void on_frame_begin() {}
    // After posted work and queued input have been applied, before pending starts.
    virtual void on_input_applied() {}
    // Before the frame's on_gui calls.
    virtual void on_gui_begin() {}
    // Once per fixed step, after the behaviours' fixed_update: step, then dispatch contacts.
    virtual void on_fixed_step(float dt) {}
    // Before the first object of a scene is destroyed on unload.
    virtual void on_scene_unloading() {}
    // After the last object of a scene has been destroyed on unload.
    virtual void on_scene_unloaded() {}
};

using SubsystemFactory = std::function<std::unique_ptr<Subsystem>(Engine&)>;

struct SubsystemRegistrar {
    SubsystemRegistrar(const char* name, int order, SubsystemFactory factory);
};

// Work handed to the engine of the calling thread for later (Engine::post); code on another thread
// posts through the engine itself, which a subsystem has at hand.
void post_to_main(std::function<void()> fn, double real_delay = 0);

// A worker thread started on an engine's behalf (an SDK callback thread) carries the engine's
// journal and post target: made on the engine's thread, entered on the worker's.
class WorkerBinding {
public:
    WorkerBinding();
    class Entered {
    public:
        explicit Entered(const WorkerBinding& b);
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        Engine* previous_;
        JournalBinding journal_;
    };

private:
    Engine* engine_;
    Journal* journal_;
};

}  // namespace engine

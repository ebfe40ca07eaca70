// The engine: scenes, the frame, time, routines and delayed calls, the error boundary.
// One engine runs at a time; game code reaches it through the free functions at the bottom.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/journal.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/subsystem.h"
#include "engine/core/timer_wheel.h"

namespace engine {

class Scene {
public:
    std::string name;
    int build_index = -1;
    std::string file;
    std::vector<GameObject*> roots;      // scene order
    std::vector<GameObject*> templates;  // named templates: never active, copied by instantiate
    GameObject* find_template(std::string_view name) const;
    // While the scene unloads, its first `gone_roots` roots (and templates) are already deleted:
    // unloading goes through the lists in order, so dropping each from the front would make it
    // quadratic. Nothing reads those entries.
    size_t gone_roots = 0;
    size_t gone_templates = 0;
    bool unloading = false;
};

struct Time {
    double time = 0;            // game time, seconds
    double real_time = 0;       // real time since start
    float delta = 0;            // this frame's game time step (0.02 inside fixed steps)
    float real_delta = 0;
    float time_scale = 1;
    uint64_t frame = 0;
    double fixed_accumulator = 0;
    static constexpr float kFixedDelta = 0.02f;
    static constexpr float kMaxTimeScale = 100;
};

// The objects of each tag but "Untagged", by tag key, per thread (an engine runs on one thread).
// A key's list is put in scene order when it is read after the order or the list changed.
struct TagIndex {
    struct List {
        std::vector<GameObject*> objects;
        uint64_t sorted_stamp = 0;  // the scene-order listing it was sorted for; 0: not sorted
    };
    static List* find(uint64_t key);
    static void add(GameObject& go);
    static void remove(GameObject& go, uint64_t key);
    static void sort(List& l, uint64_t stamp);
    static bool listed(const GameObject& go, uint64_t stamp);
    static void place(GameObject& go, uint64_t stamp, size_t pos);

private:
    struct Lists {
        std::unordered_map<uint64_t, List> map;
        ~Lists();
    };
    static std::unordered_map<uint64_t, List>* lists();
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }
    Subsystem* find_subsystem(std::string_view name) const;

    // One frame of real_dt seconds of real time, in the documented order.
    void frame(double real_dt);
    // Frames at the configured fps until `seconds` of real time have passed.
    void run_for(double seconds);

    Time& time() { return time_; }

    // Scenes. A requested load happens at the end of the frame; load_now() at once (between frames).
    void request_load(std::string name);
    void request_load(int build_index);
    void load_now(const std::string& name_or_index);
    Scene* active_scene() const { return scene_.get(); }
    const std::vector<std::string>& build_order();
    std::string scenes_dir() const { return config_.scenes_dir; }
    bool load_pending() const { return !pending_load_.empty(); }

    // Objects.
    GameObject& create_object(std::string name, Transform* parent = nullptr);
    // A copy of `original` and its children; placed at the pose given (world) before it wakes.
    GameObject& instantiate(GameObject& original, Transform* parent = nullptr, const Vec3* position = nullptr,
                            const Quat* rotation = nullptr);
    void destroy(GameObject& go, float delay = 0);
    void destroy(Component& c);
    void dont_destroy_on_load(GameObject& go);
    // Every root the path and find functions look at: the active scene's, then the persistent ones.
    std::vector<GameObject*> roots() const;
    // The same roots, in the same order, without a copy of the list; fn must leave the roots as they are.
    template <class F>
    void visit_roots(F&& fn) const {
        if (scene_)
            for (size_t i = scene_->gone_roots; i < scene_->roots.size(); ++i) fn(*scene_->roots[i]);
        if (persistent_)
            for (GameObject* r : persistent_->roots) fn(*r);
    }
    void for_each_object(const std::function<void(GameObject&)>& fn, bool include_templates = false) const;
    // The objects for_each_object visits, in its order, each with the index just past its subtree.
    // Kept until an object is made, deleted or moved or the active scene changes.
    struct Placed {
        GameObject* object;
        size_t end;
    };
    const std::vector<Placed>& scene_order() const;
    // Names the listing scene_order() answered last; objects in it carry the same stamp.
    uint64_t order_listing() const { return order_listing_; }

    // The error boundary: runs fn, and an error that escapes is logged (and counted).
    template <class F>
    void guarded(const Component* c, std::string_view member, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            report_error(c, member, e.what());
        } catch (...) {
            report_error(c, member, "unknown error");
        }
    }
    void report_error(const Component* c, std::string_view member, std::string_view message);
    uint64_t escaped_errors() const { return escaped_errors_; }

    // Contacts, from the physics or a scenario: to the live components of `to`.
    void send_collision(GameObject& to, const Collision& c, bool trigger);
    void send_collision_2d(GameObject& to, const Collision2D& c);
    void send_particle_collision(GameObject& to, GameObject& other);

    // Input for the next frame's input phase.
    void queue_input(std::function<void()> apply) { input_queue_.push_back(std::move(apply)); }

    // Calls one bound call (button or trigger) under the error boundary.
    void invoke_bound(const BoundCall& call);

    // Behaviours created from now on get these values before their awake (scenario `preset`).
    void preset(std::string cls, std::string field, Value v);

    // Work for this engine's thread, from any thread: runs at the start of the first frame whose
    // real time has reached `real_delay` seconds from now.
    void post(std::function<void()> fn, double real_delay);

    // Pending counts, for tests and benchmarks.
    size_t pending_delayed_calls() const { return delayed_.size(); }
    size_t live_routines() const;

private:
    // Entry points for Component, GameObject and routine waits.
    void on_component_added(Component& c);
    void refresh_activation(GameObject& go);
    void component_enabled_changed(Component& c);
    void schedule_delayed(Component& c, std::string_view op, float delay);
    void start_routine(Component& owner, Routine r, const char* name);
    void stop_routines(Component& owner);
    void schedule_routine(uint64_t id, WaitKind kind, double seconds, WaitCondition until);

    // What a new object starts as, and the components it starts with.
    struct ObjectSpec {
        std::string name;
        std::string tag = "Untagged";
        int layer = 0;
        bool active = true;
        bool is_template = false;
        ObjectId template_origin = 0;
        Vec3 position{};
        Quat rotation{};
        Vec3 scale = Vec3::one();
    };
    struct ComponentSpec {
        const ClassInfo* cls;
        bool enabled;
    };
    // The one place an object is made: the object, its transform (linked under `parent`) and its
    // components, in that order. It belongs to no scene and is not active yet; its fields take
    // their first values through FieldInfo::init, which counts no watched write.
    GameObject& build_object(const ObjectSpec& spec, Transform* parent, std::span<const ComponentSpec> components);

    struct DelayedCall {
        ObjectId owner;
        const OpInfo* op;
    };
    struct RoutineRec {
        Routine::Handle handle;
        ObjectId owner = 0;
        const char* name = "routine";
        uint64_t id = 0;  // generation << 32 | slot
        bool running = false;
        bool cancelled = false;
    };
    struct FrameWait {
        uint64_t id;
        uint64_t frame;  // frame it was scheduled in
    };
    struct UntilWait {
        uint64_t id;
        uint64_t frame;
        WaitCondition cond;
    };
    struct Bucket {
        std::vector<Component*> items;
        // on[i]: items[i] is called (its dispatch_). Read in order, so that a behaviour the frame
        // skips is never touched and one it calls is touched only by the call.
        std::vector<uint8_t> on;
        bool has_holes = false;
    };
    static constexpr int kUpdateList = 0, kFixedList = 1, kLateList = 2, kGuiList = 3;

    void apply_input();
    void run_pending_starts();
    void run_fixed_steps();
    void dispatch(int list, void (Component::*hook)(), const char* member);
    void run_delayed_calls();
    void resume_routines();
    void resume_end_of_frame();
    void run_destroys();
    void run_scene_load();

    void activate_tree(GameObject& go, bool parent_active);
    void become_live(Component& c);
    void become_dead(Component& c);
    void set_dispatch(Component& c, bool on);
    void destroy_now(GameObject& go);
    void destroy_component_now(Component& c);
    void delete_tree(GameObject* go);
    void drop_unstarted(std::vector<Component*>& unstarted);
    void delete_subtree(GameObject* go);
    void unload_scene();
    void resume(uint64_t id);
    RoutineRec* routine(uint64_t id);
    void free_routine(uint64_t id);
    void apply_presets(Component& c);
    void compact(Bucket& b, int list);

    friend class SceneLoader;
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend void detail::schedule_routine(uint64_t, WaitKind, double, WaitCondition);

    EngineConfig config_;
    Time time_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::vector<std::string> subsystem_names_;

    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> persistent_;  // objects kept across loads
    mutable uint64_t order_stamp_ = 0;
    mutable uint64_t order_listing_ = 0;  // names the listing in order_ (engine serial and count)
    uint32_t engine_serial_ = 0;
    mutable std::vector<Placed> order_;     // scene_order(), listed when order_at_ and the scenes were these
    mutable bool order_kept_ = false;
    mutable uint64_t order_at_ = 0;
    mutable const Scene* order_scene_ = nullptr;
    mutable const Scene* order_persistent_ = nullptr;
    std::vector<std::string> build_order_;
    bool build_order_read_ = false;
    std::string pending_load_;
    // The last scene file read and checked, kept so that loading the same bytes again builds from
    // it without reading the JSON again (scene_loader.cpp).
    std::shared_ptr<void> load_plan_;

    // Per-hook lists, one bucket per class in class order.
    std::array<std::vector<Bucket>, 4> lists_;
    std::vector<Component*> pending_start_;
    // While a scene unloads, the behaviours of deleted trees that never started; they leave
    // pending_start_ in one pass at the end.
    std::vector<Component*>* unstarted_sink_ = nullptr;
    std::vector<Component*> unstarted_kept_;  // the sink's list, its room kept between unloads
    const ClassInfo* transform_class_ = nullptr;  // build_object()'s, looked up once
    // activate_tree()'s copies of each level's components and children.
    std::vector<Component*> activation_comps_;
    std::vector<ObjectId> activation_children_;
    uint64_t next_seq_ = 0;

    TimerWheel<DelayedCall> delayed_;
    std::vector<DelayedCall> due_calls_;
    std::vector<DelayedCall> firing_calls_;
    TimerWheel<FrameWait> game_waits_;
    TimerWheel<FrameWait> real_waits_;
    std::vector<FrameWait> due_waits_;
    std::vector<FrameWait> next_frame_;
    std::vector<FrameWait> end_of_frame_;
    std::vector<UntilWait> until_;
    std::vector<FrameWait> scratch_waits_;
    std::vector<UntilWait> scratch_until_;
    std::vector<RoutineRec> routines_;
    std::vector<uint32_t> free_routines_;

    TimerWheel<ObjectId> delayed_destroys_;
    std::vector<ObjectId> due_destroys_;
    std::vector<ObjectId> destroy_queue_;
    std::vector<ObjectId> component_destroy_queue_;

    std::vector<std::function<void()>> input_queue_;
    std::vector<std::function<void()>> input_now_;

    struct Preset {
        std::string cls, field;
        Value value;
    };
    std::vector<Preset> presets_;
    // Posted work, reached from other threads: the real time as of the last frame start, and the
    // work with its due real time.
    struct Posted {
        std::mutex mutex;
        double clock = 0;
        std::vector<std::pair<double, std::function<void()>>> items;
    };
    std::unique_ptr<Posted> posted_ = std::make_unique<Posted>();
    uint64_t escaped_errors_ = 0;
};

// FNV-1a over the bits of every object's world position, rotation and lossy scale, in scene order:
// two engines whose scenes ended in the same place give the same.
uint64_t world_pose_hash(const Engine& e);

// The running engine; null when none is.
Engine* current_engine();
Engine& engine();

}  // namespace engine

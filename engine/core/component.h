// Components and behaviours. A behaviour is a component that overrides some of the lifecycle
// calls; the engine calls only those a class overrides (see ClassInfo::hooks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
class Routine;
class Component;
struct ClassInfo;

// What a contact callback receives; valid for the call only.
struct Collision {
    GameObject* other = nullptr;           // the other collider's object
    Component* other_collider = nullptr;   // may be null for injected contacts
    GameObject* other_body = nullptr;      // object of the other collider's body, if any
    Vec3 point;
    Vec3 relative_velocity;
};

struct Collision2D {
    GameObject* other = nullptr;
    Component* other_collider = nullptr;
};

class Component : public Object {
public:
    static constexpr const char* kTypeName = "Component";
    Component() = default;
    ~Component() override;

    GameObject& game_object() const { return *go_; }
    Transform& transform() const { return *transform_; }
    const std::string& object_name() const override;
    const ClassInfo& class_info() const { return *class_; }
    const std::string& class_name() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled, and its object active in hierarchy (and awake).
    bool is_active_and_enabled() const { return live_; }

    // Lifecycle, in the order the engine calls them.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void fixed_update() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_gui() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    // Contacts, delivered after the physics step (or when a scenario injects one).
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_trigger_enter(const Collision&) {}
    virtual void on_collision_enter_2d(const Collision2D&) {}
    virtual void on_particle_collision(GameObject& other) {}

    // Timed routines run until they return, stop_all_routines, or this component's destruction.
    void start_routine(Routine routine, const char* name = "routine");
    void stop_all_routines();
    // Calls the operation `op` of this class after `delay` seconds of game time. Never cancelled.
    void invoke(std::string_view op, float delay);

    template <class T>
    T* get_component() const;

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneLoader;
    GameObject* go_ = nullptr;
    Transform* transform_ = nullptr;  // its object's, kept here: behaviours reach it every frame
    const ClassInfo* class_ = nullptr;
    uint64_t seq_ = 0;  // creation order
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;      // on_enable called, on_disable not yet
    bool dispatch_ = false;  // live and started: the frame calls it
    bool destroy_queued_ = false;
    bool dying_ = false;
    uint32_t slots_[4] = {~0u, ~0u, ~0u, ~0u};  // index in the engine's per-hook lists
    std::vector<uint64_t> routines_;           // ids of its running routines
};

using Behaviour = Component;

}  // namespace engine

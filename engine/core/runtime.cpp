// The free functions game code calls on the thread's engine.
#include "engine/core/runtime.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.h"

namespace engine {

namespace {
// Walks depth first, a parent before its children. An inactive object is skipped with its whole
// subtree, so pred sees only objects active in the hierarchy. A true from pred is passed up
// through each level and ends the root loop.
GameObject* find_first(const std::function<bool(GameObject&)>& pred) {
    GameObject* found = nullptr;
    std::function<bool(GameObject&)> walk = [&](GameObject& go) {
        if (!go.active_in_hierarchy()) return false;
        if (pred(go)) {
            found = &go;
            return true;
        }
        for (Transform* t : go.transform().children())
            if (walk(t->game_object())) return true;
        return false;
    };
    for (GameObject* r : engine().roots())
        if (walk(*r)) break;
    return found;
}
}  // namespace

GameObject* find(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        size_t slash = name.find('/');
        // For "A/B/C" the root must be named "A", and "B/C" is looked up below it. Only the first
        // active root of that name is tried.
        GameObject* root = find_first([&](GameObject& g) { return !g.transform().parent() && g.name == name.substr(0, slash); });
        if (!root) return nullptr;
        Transform* t = root->transform().find(name.substr(slash + 1));
        // The walk tested the root alone; an object below it may be inactive, and then the answer
        // is null.
        return t && t->game_object().active_in_hierarchy() ? &t->game_object() : nullptr;
    }
    return find_first([&](GameObject& g) { return g.name == name; });
}

Component* find_object_of_type(const ClassInfo& cls) {
    Component* found = nullptr;
    // The component leaves through found; answering true only stops the walk, and the object it
    // stopped at is not used.
    find_first([&](GameObject& g) {
        for (auto& c : g.components())
            if (c->enabled() && c->class_info().is_a(cls.name)) {
                found = c.get();
                return true;
            }
        return false;
    });
    return found;
}

GameObject& instantiate(GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return engine().instantiate(original, parent, &position, &rotation);
}

GameObject& instantiate(GameObject& original) { return engine().instantiate(original, nullptr); }
void destroy(GameObject* go, float delay) {
    if (go) engine().destroy(*go, delay);
}
void destroy(Component* c) {
    if (c) engine().destroy(*c);
}

namespace time {
// From 16384 seconds on, neighbouring floats are about 0.002 s apart; game_time() keeps the
// double.
float now() { return static_cast<float>(engine().time().time); }
float delta() { return engine().time().delta; }
float real_time() { return static_cast<float>(engine().time().real_time); }
double game_time() { return engine().time().time; }
float time_scale() { return engine().time().time_scale; }
void set_time_scale(float s) {
    // NaN compares false with everything, so it needs its own test; it becomes 0. A negative value
    // passes here and is raised to 0 below without a message: -2 gives 0.
    if (std::isnan(s) || s > Time::kMaxTimeScale) {
        const float used = std::isnan(s) ? 0.f : Time::kMaxTimeScale;
        log::errorf("time scale {} is out of range 0..100; {} is used", s, used);
        s = used;
    }
    engine().time().time_scale = std::max(0.f, s);
}
uint64_t frame_count() { return engine().time().frame; }
}  // namespace time

namespace scene {
void load(std::string_view name) { engine().request_load(std::string(name)); }
void load(int build_index) { engine().request_load(build_index); }
int active_build_index() {
    Scene* s = engine().active_scene();
    // A running scene that is not in the build order also answers -1.
    return s ? s->build_index : -1;
}
std::string active_name() {
    Scene* s = engine().active_scene();
    return s ? s->name : "";
}
int build_count() { return static_cast<int>(engine().build_order().size()); }
}  // namespace scene

}  // namespace engine

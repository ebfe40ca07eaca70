// What game code calls on the running engine: find, instantiate and destroy, time and scenes.
// Each call goes to the engine current on the calling thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/reflect.h"

namespace engine {

GameObject* find(std::string_view name);  // active in hierarchy only
GameObject* find_with_tag(std::string_view tag);
std::vector<GameObject*> find_objects_with_tag(std::string_view tag);
// Appends what find_objects_with_tag answers to `out`, without allocating once `out` is large enough.
void find_objects_with_tag(std::string_view tag, std::vector<GameObject*>& out);
// The first enabled component of class T on an object active in hierarchy, in scene order.
Component* find_object_of_type(const ClassInfo& cls);
template <class T>
T* find_object_of_type() {
    const ClassInfo* c = Registry::get().find(typeid(T));
    return c ? static_cast<T*>(find_object_of_type(*c)) : nullptr;
}
GameObject& instantiate(GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
GameObject& instantiate(GameObject& original);
void destroy(GameObject* go, float delay = 0);
void destroy(Component* c);

namespace time {
float now();          // game time
float delta();        // this frame's step (fixed step inside fixed_update)
float real_time();
float real_delta();  // this frame's real time step, whatever the time scale
double game_time();  // game time at full precision, for comparisons against due times
float time_scale();
void set_time_scale(float s);
uint64_t frame_count();
}  // namespace time

namespace scene {
void load(std::string_view name);
void load(int build_index);
int active_build_index();
std::string active_name();
int build_count();
}  // namespace scene

}  // namespace engine

// Look-ups the mission behaviours make each time they need another behaviour. A missing object or
// component is reported like an empty reference: as a scene error through the error boundary.
#pragma once

#include <string>

#include "engine/api.h"

namespace game::missions {

// The scene object tagged "MainCamera".
inline engine::GameObject& main_camera() {
    engine::GameObject* cam = engine::find_with_tag("MainCamera");
    if (!cam) throw engine::MissingReferenceError("no scene object tagged \"MainCamera\"");
    return *cam;
}

// The first component of class T on `go`.
template <class T>
T& component_on(engine::GameObject& go) {
    T* c = go.get_component<T>();
    if (!c) {
        const engine::ClassInfo* ci = engine::Registry::get().find(typeid(T));
        throw engine::MissingReferenceError(go.name + " has no " + (ci ? ci->name : "such component"));
    }
    return *c;
}

}  // namespace game::missions

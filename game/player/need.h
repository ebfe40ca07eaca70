// Look-ups whose absence is a scene error: they throw MissingReferenceError (which the engine's
// error boundary logs) instead of handing back a null pointer.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/api.h"

namespace game {

template <class T>
T& need_component(const engine::GameObject& go) {
    if (T* c = go.get_component<T>()) return *c;
    const engine::ClassInfo* ci = engine::Registry::get().find(typeid(T));
    throw engine::MissingReferenceError(go.name + " has no " + (ci ? ci->name : std::string("such component")));
}

// The first object active in hierarchy with that tag.
inline engine::GameObject& need_tagged(std::string_view tag) {
    if (engine::GameObject* go = engine::find_with_tag(tag)) return *go;
    throw engine::MissingReferenceError("no active object is tagged " + std::string(tag));
}

}  // namespace game

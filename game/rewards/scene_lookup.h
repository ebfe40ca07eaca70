// Look-ups of the reward scene's single behaviours. A missing one is reported like an empty
// reference: as a scene error through the error boundary.
#pragma once

#include <string>

#include "engine/api.h"

namespace game::rewards {

// The first active T of the loaded scenes.
template <class T>
T& scene_one() {
    if (T* t = engine::find_object_of_type<T>()) return *t;
    const engine::ClassInfo* ci = engine::Registry::get().find(typeid(T));
    throw engine::MissingReferenceError("the scene has no active " + (ci ? ci->name : std::string("such behaviour")));
}

}  // namespace game::rewards

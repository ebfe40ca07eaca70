// Stand-in for the platform's minimap, on the controller's `Mapplayer`. `setmapplayer_obj` only
// stores the object whose position the map camera follows.
#pragma once

#include "engine/api.h"

namespace game {

class Minimap : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> target;

    void setmapplayer_obj(engine::Ref<engine::GameObject> obj) { target = obj; }
};

}  // namespace game

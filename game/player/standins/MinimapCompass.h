// Stand-in for the platform's minimap compass, beside the Minimap on the controller's `Mapplayer`.
// `setmapplayer_obj` only stores the transform whose heading the compass shows.
#pragma once

#include "engine/api.h"

namespace game {

class MinimapCompass : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;

    void setmapplayer_obj(engine::Ref<engine::GameObject> obj) {
        target = obj ? engine::Ref<engine::Transform>(&obj->transform()) : engine::Ref<engine::Transform>();
    }
};

}  // namespace game

// Keeps its own scene object turned towards `player`.
#pragma once

#include "engine/api.h"

namespace game {

class Lookat : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> player;

    void update() override;
};

}  // namespace game

// Reports a mini-game reward with its two neighbours in the game's reward list, as one text.
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

class MiniGameController;

class Example_3Rewards : public engine::Behaviour {
public:
    engine::Ref<MiniGameController> _Game;
    engine::TextEvent _OnResult;

    void CollectReward(int32_t Index);
};

}  // namespace game

// The free-turn panel: while it is open a completed rewarded video unlocks the free-turn button.
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

class GetFreeTurn : public engine::Behaviour {
public:
    static inline thread_local bool IsGetFreeTurn = false;

    void on_enable() override;
    void on_disable() override;

    void LoadScene(int32_t index);
};

}  // namespace game

// The prize wheel's and the coin wheel's tries: a spin consumes one a second after it is asked
// for, and requests within that second consume no more.
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

class TryManager : public engine::Behaviour {
public:
    int32_t Tries = 0;        // set before the first frame
    int32_t IntialTries = 0;  // the scene's
    bool once = true;         // no try is being consumed right now

    void start() override;

    void OnSpin();
    void BoolTrue();
    void ResetTries();
};

}  // namespace game

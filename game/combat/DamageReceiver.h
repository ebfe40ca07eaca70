// The damage component of a destructible car: 100 hit points each time it is enabled, and one
// death per enabling, which counts and wrecks the car through the hit checker on "controls".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/api.h"

namespace game {

class DamageReceiver : public engine::Behaviour {
public:
    int32_t hitPoints = 100;
    bool armed = true;  // cleared at death, set again when enabled
    std::vector<std::shared_ptr<engine::AudioClip>> hitSounds;  // may be empty

    void on_enable() override;

    void ApplyDamage(int32_t amount);
};

}  // namespace game

// What every projectile damage shares: its impact effect, its shooter and its damage per hit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api.h"

namespace game {

class DamageBase : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Effect;  // impact effect template
    engine::Ref<engine::GameObject> Owner;   // the shooter, set by the launcher
    int32_t Damage = 20;  // applied per hit
    std::vector<std::string> TargetTag{"Enemy"};  // not used by Damage
};

}  // namespace game

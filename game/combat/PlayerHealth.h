// A health bar with a one-time death effect. Nothing in the game lowers the health or reads
// playerDead: the player's health never ends a mission.
#pragma once

#include <memory>

#include "engine/api.h"
#include "engine/media/media.h"
#include "engine/ui/ui.h"

namespace game {

class PlayerHealth : public engine::Behaviour {
public:
    float maxHealth = 0;
    float currentHealth = 0;
    engine::Ref<engine::Image> healthProgress;  // optional; its fill is currentHealth / 100
    engine::Ref<engine::AudioSource> audioSource;  // the object's own source replaces it at start
    std::shared_ptr<engine::AudioClip> deathSound;
    engine::Ref<engine::GameObject> particles;  // death effect template
    bool explode = true;  // the death effect has not played yet
    bool playerDead = false;

    void start() override;
    void update() override;
};

}  // namespace game

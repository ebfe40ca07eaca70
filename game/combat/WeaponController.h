// The player's weapon selector, on the "controls" object: which of the six weapons is current,
// continuous fire while the fire button is held, and the weapon button's picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/api.h"

namespace game {

class WeaponController : public engine::Behaviour {
public:
    // WeaponLists, roboweaponlist and images hold six entries each, index-aligned.
    std::vector<engine::Ref<engine::GameObject>> WeaponLists;  // each carries a WeaponLauncher
    std::vector<engine::Ref<engine::GameObject>> roboweaponlist;  // models shown on the robot form
    int32_t CurrentWeapon = 0;
    std::vector<std::shared_ptr<engine::Sprite>> images;
    engine::Ref<engine::GameObject> weaponsbuttons;  // carries the button's Image
    bool checkfire = false;  // the fire button is held

    void start() override;
    void update() override;

    void onfireweapon(bool setcheckfire);
    void changeweaponsystem();
    void fireweapon();
};

}  // namespace game

// Counts and wrecks traffic cars: on the "controls" object for the damage components' reports, and
// on every object that is to count cars by touching them (the rocket template).
#pragma once

#include "engine/api.h"

namespace game {

class RocketColisionChecker : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> bulletCarExplosion;  // effect template, spawned where a car dies
    engine::Ref<engine::GameObject> dummyCar;  // wreck template: a root and its pieces
    engine::Ref<engine::GameObject> bulletImpactFX;  // set in the scenes; nothing reads it

    void on_collision_enter(const engine::Collision& collision) override;

    void show_damgaecar(engine::Ref<engine::GameObject> colinfo);

private:
    void count_and_wreck(engine::GameObject& car);
};

}  // namespace game

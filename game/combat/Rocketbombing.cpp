/*
 * Fires one rocket per call: plays the launch sound, copies the template at the muzzle's pose and
 * sends the copy along the muzzle's forward axis.
 */
#include "game/combat/Rocketbombing.h"

namespace game {

void Rocketbombing::onfirerocket() {
    player->play_one_shot(rocketsound);
    const engine::Transform& muzzle = *muzzlePoint;
    engine::GameObject& rocket = engine::instantiate(bullet->game_object(), muzzle.position(), muzzle.rotation());
    // Setting the velocity, rather than adding a force, makes the launch speed independent of the
    // body's mass.
    rocket.get_component<engine::Rigidbody>()->set_velocity(muzzle.forward() * speed);
}

RS_REFLECT(Rocketbombing) {
    r.field("bullet", &Rocketbombing::bullet);
    r.field("muzzlePoint", &Rocketbombing::muzzlePoint);
    r.field("muzzlePoint1", &Rocketbombing::muzzlePoint1);
    r.field("speed", &Rocketbombing::speed);
    r.field("rocketsound", &Rocketbombing::rocketsound);
    r.field("player", &Rocketbombing::player);
    r.op("onfirerocket", &Rocketbombing::onfirerocket);
}

}  // namespace game

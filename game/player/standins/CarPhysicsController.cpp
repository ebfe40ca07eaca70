/*
 * Moves the car by its transform each frame from two stored inputs, which the setters clamp to
 * -1..1. Nothing happens until `canControl` is set, and without throttle the car neither moves nor
 * turns.
 */
#include "game/player/standins/CarPhysicsController.h"

namespace game {

void CarPhysicsController::update() {
    if (!canControl || throttleInput == 0) return;
    const float dt = engine::time::delta();
    engine::Transform& t = transform();
    t.translate({0, 0, throttleInput * maxSpeed * dt}, engine::Space::Self);
    // The throttle's sign carries over, so steering reverses when backing up: steer 1 at throttle
    // -0.5 and turnRate 60 turns at -30 degrees per second.
    if (steerInput != 0) t.rotate({0, steerInput * turnRate * throttleInput * dt, 0}, engine::Space::World);
}

void CarPhysicsController::SetThrottle(float value) { throttleInput = engine::clamp(value, -1.f, 1.f); }
void CarPhysicsController::SetSteer(float value) { steerInput = engine::clamp(value, -1.f, 1.f); }

RS_REFLECT(CarPhysicsController) {
    r.field("canControl", &CarPhysicsController::canControl);
    r.field("maxSpeed", &CarPhysicsController::maxSpeed);
    r.field("turnRate", &CarPhysicsController::turnRate);
    r.field("throttleInput", &CarPhysicsController::throttleInput);
    r.field("steerInput", &CarPhysicsController::steerInput);
    r.op("SetThrottle", &CarPhysicsController::SetThrottle);
    r.op("SetSteer", &CarPhysicsController::SetSteer);
}

}  // namespace game

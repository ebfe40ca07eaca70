// The scene object tagged "controls" carries the player controller, the weapon selector and the
// rocket hit checker; launchers, projectiles and damage components reach the first and the last
// through the tag. Both throw a missing-reference error when the scene has no such object.
#pragma once

namespace game {

class RoboTransformControler;
class RocketColisionChecker;

RoboTransformControler& controls_controller();
RocketColisionChecker& controls_hit_checker();

}  // namespace game

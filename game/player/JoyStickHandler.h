// On the "robo" and "robotleopard" forms: turns the events of the joystick "playerjoystick" into
// the form's walking animation and a looping footstep sound, and copies fly mode to the animator.
#pragma once

#include <memory>

#include "engine/api.h"
#include "engine/input/input.h"
#include "engine/media/media.h"

namespace game {

class JoyStickHandler : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> anim;  // its own object's, taken when it wakes and again at start
    std::shared_ptr<engine::AudioClip> footstepsound;
    engine::Ref<engine::AudioSource> audio;
    // True while the loop is taken to be playing. Starts true, so the first move is silent.
    bool soundcheck = true;

    void awake() override;
    void on_enable() override;
    void start() override;
    void update() override;
    void on_disable() override;
    void on_destroy() override;

private:
    void on_move(const engine::input::JoystickEvent& e);
    void on_move_end(const engine::input::JoystickEvent& e);
};

}  // namespace game

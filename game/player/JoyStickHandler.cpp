/*
 * Joystick events drive the animator parameters and the footstep loop, with the handling chosen by
 * the object's name. Handlers are subscribed when the behaviour is enabled and removed on disable
 * and again on destroy. Between events, soundcheck remembers whether the loop counts as running,
 * so a stream of move events starts it once and the end event stops it.
 */
#include "game/player/JoyStickHandler.h"

#include "game/player/RoboTransformControler.h"
#include "game/player/animator_params.h"

namespace game {

namespace {
constexpr const char* kJoystick = "playerjoystick";
}

// Also taken here: an event can arrive in the input phase of the frame after the form is
// activated, before its start has run.
void JoyStickHandler::awake() { anim = get_component<engine::Animator>(); }

void JoyStickHandler::on_enable() {
    engine::input::on_joystick_move(*this, [this](const engine::input::JoystickEvent& e) { on_move(e); });
    engine::input::on_joystick_end(*this, [this](const engine::input::JoystickEvent& e) { on_move_end(e); });
}

void JoyStickHandler::start() {
    anim = get_component<engine::Animator>();
    // The first end event turns this false, so the second push is the first to be heard.
    soundcheck = true;
}

void JoyStickHandler::update() { keep_bool(*anim, "flymode", RoboTransformControler::flymode); }

void JoyStickHandler::on_disable() { engine::input::unsubscribe(*this); }
void JoyStickHandler::on_destroy() { engine::input::unsubscribe(*this); }

void JoyStickHandler::on_move(const engine::input::JoystickEvent& e) {
    if (e.name != kJoystick) return;
    if (!soundcheck) {
        audio->clip = footstepsound;
        audio->loop = true;
        audio->play();
        audio->volume = 0.3f;
        soundcheck = true;
    }
    const std::string& form = game_object().name;
    if (form == "robo") {
        keep_float(*anim, "horizontal", e.h);
        keep_float(*anim, "vertical", e.v);
    } else if (form == "robotleopard") {
        // A value_v of exactly 0 counts as backward; a forward push in fly mode sets both "move"
        // and "back" to false.
        const bool forward = e.value_v > 0;
        keep_bool(*anim, "move", forward && !RoboTransformControler::flymode);
        keep_bool(*anim, "back", !forward);
    }
}

void JoyStickHandler::on_move_end(const engine::input::JoystickEvent& e) {
    if (e.name != kJoystick) return;
    if (soundcheck) {
        audio->clip = nullptr;
        audio->stop();
        soundcheck = false;
    }
    const std::string& form = game_object().name;
    if (form == "robo") {
        // The robot takes its axis values from the end event too, rather than being forced to
        // zero.
        keep_float(*anim, "horizontal", e.h);
        keep_float(*anim, "vertical", e.v);
    } else if (form == "robotleopard") {
        keep_bool(*anim, "move", false);
        keep_bool(*anim, "back", false);
    }
}

RS_REFLECT(JoyStickHandler) {
    r.field("anim", &JoyStickHandler::anim);
    r.field("footstepsound", &JoyStickHandler::footstepsound);
    r.field("audio", &JoyStickHandler::audio);
    r.field("soundcheck", &JoyStickHandler::soundcheck);
}

}  // namespace game

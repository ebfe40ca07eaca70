// Keys and the virtual joystick control.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace engine {
class Transform;

namespace input {
// "Escape" is the phone's back button; "LeftArrow", "RightArrow" and any the viewer maps.
bool key_down(std::string_view name);  // went down this frame
bool key_up(std::string_view name);    // went up this frame
bool key(std::string_view name);       // held
// Applied in the input phase of a frame.
void press_key(const std::string& name);
void release_key(const std::string& name);
void begin_frame();  // forgets last frame's downs and ups
void drive_joysticks();  // the input phase: held controls move their transforms and raise events
void reset();

struct JoystickEvent {
    std::string name;
    float h = 0, v = 0;              // axes, -1..1
    float value_h = 0, value_v = 0;  // axes times the control's speeds
};
// Subscribers are dropped with their owner; events reach them in the order they subscribed.
void on_joystick_move(Component& owner, std::function<void(const JoystickEvent&)> fn);
void on_joystick_end(Component& owner, std::function<void(const JoystickEvent&)> fn);
void unsubscribe(Component& owner);
void raise_joystick_move(const JoystickEvent& e);
void raise_joystick_end(const JoystickEvent& e);
}  // namespace input

enum class VerticalMode { forward, lift };

// While held, moves its bound transform every frame: the vertical axis along the transform's
// forward axis (forward mode) or world up (lift mode) at vertical_speed units per second at full
// deflection; the horizontal axis turns it about world up at horizontal_speed degrees per second.
class VirtualJoystick : public Component {
public:
    std::string joystick_name = "joystick";
    float horizontal_speed = 90;
    float vertical_speed = 5;
    VerticalMode vertical_mode = VerticalMode::forward;
    Ref<Transform> bound;

    void hold(float h, float v);
    void release();
    bool held() const { return held_; }
    float axis_h() const { return h_; }
    float axis_v() const { return v_; }

    // Called by the frame's input phase for every enabled control.
    void drive();
    void on_enable() override;
    void on_disable() override;

private:
    input::JoystickEvent event() const;
    input::JoystickEvent moving_;  // the held stick's event, refilled in place each frame
    bool held_ = false;
    float h_ = 0, v_ = 0;
};

}  // namespace engine

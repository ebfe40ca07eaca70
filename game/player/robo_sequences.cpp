// The two timed transformation sequences of RoboTransformControler. Both read the controller's
// fields as they are at each step; waits count game time.
#include "engine/input/input.h"
#include "game/missions/GameDialogs_389.h"
#include "game/player/RoboTransformControler.h"
#include "game/camera/SmoothFollow.h"
#include "game/player/Tranformationplayer.h"
#include "game/player/form_physics.h"
#include "game/player/forms.h"
#include "game/player/need.h"
#include "game/player/standins/CarPhysicsController.h"

namespace game {

using engine::Vec3;

namespace {
// Raises a point along y only: (3, 1, 5) with h 8 gives (3, 9, 5).
Vec3 above(Vec3 p, float h) { return {p.x, p.y + h, p.z}; }

// Each effect is placed before it is activated, so it does not appear for a moment at its old
// position.
void show_effects(const std::vector<engine::Ref<engine::GameObject>>& effects, Vec3 at) {
    for (auto& fx : effects) {
        fx->transform().set_position(at);
        fx->set_active(true);
    }
}

void hide_effects(const std::vector<engine::Ref<engine::GameObject>>& effects) {
    for (auto& fx : effects) fx->set_active(false);
}

engine::VirtualJoystick& joystick(const engine::Ref<engine::GameObject>& p_joystick) {
    return need_component<engine::VirtualJoystick>(*p_joystick);
}

// The joystick's vertical axis moves its transform along that transform's forward axis.
void forward_mode(const engine::Ref<engine::GameObject>& p_joystick, float vertical_speed = -1) {
    auto& j = joystick(p_joystick);
    // The default of -1 means "leave the joystick's speed as it is". `robot_to_vehicle` relies on
    // that, while `form_to_form` passes a speed for each form that uses the joystick.
    if (vertical_speed >= 0) j.vertical_speed = vertical_speed;
    j.vertical_mode = engine::VerticalMode::forward;
}
}  // namespace

void RoboTransformControler::starttransformation(std::string setobj) {
    start_routine(robot_to_vehicle(std::move(setobj)), "starttransformation");
}

void RoboTransformControler::starttransformation2(std::string setobj) {
    start_routine(form_to_form(std::move(setobj)), "starttransformation2");
}

// Robot to vehicle: the animation starts after 1 second, the effects show at 5 and the swap
// happens at 6.5. `setobj` is taken by value so that the coroutine owns its copy across the waits;
// a reference could outlive the caller's string.
engine::Routine RoboTransformControler::robot_to_vehicle(std::string setobj) {
    co_await engine::wait_seconds(1.f);
    need_component<Tranformationplayer>(*Animrobot).play_transformation();
    co_await engine::wait_seconds(4.f);
    show_effects(transformeffects, above(resetpositon, 8));
    co_await engine::wait_seconds(1.5f);
    // The animator bool is cleared while the model is still active, before the next line switches
    // the model off.
    need_component<Tranformationplayer>(*Animrobot).off_transformation();
    Animrobot->set_active(false);
    hide_effects(transformeffects);

    // The current form is already the target, placed and turned by transform_robotoobj.
    engine::Transform& form = current_obj->transform();
    // Each branch activates the target and hands over its controls: the car through `canControl`,
    // the others through the joystick in forward mode. The heights are offsets from
    // `resetpositon`, so with y 1 the helicopter starts at 21 and the plane at 35. A name outside
    // these four skips to the shared ending.
    if (setobj == "car") {
        follow_camera().CameraSwitch(&player(1).transform(), 15, 8);
        current_obj->set_active(true);
        need_component<CarPhysicsController>(*current_obj).canControl = true;
    } else if (setobj == "robotleopard") {
        current_obj->set_active(true);
        form.set_position(resetpositon);
        p_joystick->set_active(true);
        follow_camera().CameraSwitch(&LeopardCam->transform(), 9, 5);
        forward_mode(p_joystick);
    } else if (setobj == "helicopter") {
        current_obj->set_active(true);
        form.set_position(above(resetpositon, 20));
        p_joystick->set_active(true);
        follow_camera().CameraSwitch(&player(3).transform(), 20, 10);
        forward_mode(p_joystick);
    } else if (setobj == "plane") {
        current_obj->set_active(true);
        p_joystick->set_active(true);
        form.set_position(above(resetpositon, 34));
        follow_camera().CameraSwitch(&player(4).transform(), 15, 5);
        forward_mode(p_joystick);
    }
    finish_sequence();
}

// One form to another: the effects show after 2 seconds and the swap happens at 3.5. Unlike
// `robot_to_vehicle`, `current_obj` is still the old form until then and is reassigned here.
engine::Routine RoboTransformControler::form_to_form(std::string setobj) {
    co_await engine::wait_seconds(2.f);
    show_effects(transformeffects, above(resetpositon, 2));
    co_await engine::wait_seconds(1.5f);
    hide_effects(transformeffects);
    resetpositon.y = 1;  // the new form stands relative to height 1, whatever the old one's height
    // Has to run before `current_obj` is reassigned, or it would switch off the new form instead
    // of the old one.
    current_obj->set_active(false);

    const int index = forms::index_of(setobj);
    // Keeps the -1 of an unknown name from being cast to a huge `size_t` index.
    if (index >= 0) {
        current_obj = player(static_cast<size_t>(index));
        current_obj->transform().set_position(resetpositon);
        current_obj->set_active(true);
    }
    // Taken after the reassignment, so that the height and rotation below go to the new form.
    engine::Transform& form = current_obj->transform();
    switch (index) {
        case forms::kCar:
            playercanvas.at(0)->set_active(true);
            follow_camera().CameraSwitch(&player(1).transform(), 15, 8);
            need_component<CarPhysicsController>(*current_obj).canControl = true;
            break;
        case forms::kLeopard:
            p_joystick->set_active(true);
            follow_camera().CameraSwitch(&LeopardCam->transform(), 9, 5);
            forward_mode(p_joystick, 20);
            break;
        case forms::kHelicopter:
            // Replaces the position set above. As `resetpositon.y` is 1 by now, the helicopter
            // starts at height 25, the plane at 35 and the robot at 3; the car and the leopard
            // stay at 1.
            form.set_position(above(resetpositon, 24));
            p_joystick->set_active(true);
            follow_camera().CameraSwitch(&player(3).transform(), 25, 10);
            forward_mode(p_joystick, 30);
            break;
        case forms::kPlane:
            p_joystick->set_active(true);
            form.set_position(above(resetpositon, 34));
            follow_camera().CameraSwitch(&player(4).transform(), 15, 5);
            forward_mode(p_joystick, 50);
            break;
        case forms::kRobo:
            form.set_position(above(resetpositon, 2));
            p_joystick->set_active(true);
            follow_camera().CameraSwitch(&playercams.at(0)->transform(), 25, 10);
            forward_mode(p_joystick, 20);
            break;
        default:
            break;
    }
    // The saved rotation is applied once for all forms, after the switch has placed them.
    form.set_euler_angles(resetrotation);
    finish_sequence();
}

// Common ending of both sequences. It acts on `current_obj`, so that must already be the new form:
// its body stops being kinematic, the minimap is pointed at it and the mission UI returns.
void RoboTransformControler::finish_sequence() {
    form_physics::set_kinematic(*current_obj, false);
    point_minimap_at_current();
    dialogs().ShowUI();
}

}  // namespace game

// Fly mode of RoboTransformControler: take-off, the end of the climb, landing, the flight flags of
// the five flight controller classes, and the steering step that runs each frame while flying.
#include "engine/input/input.h"
#include "game/missions/GameDialogs_389.h"
#include "game/player/BikeflyContrloler.h"
#include "game/player/Carflycontroler.h"
#include "game/player/Helicoptercontroler.h"
#include "game/player/PlaneControler.h"
#include "game/player/RoboTransformControler.h"
#include "game/player/Roboflycontroler.h"
#include "game/camera/SmoothFollow.h"
#include "game/player/form_physics.h"
#include "game/player/forms.h"
#include "game/player/need.h"
#include "game/player/standins/CarPhysicsController.h"

namespace game {

namespace {
// Points at the static flags of one controller class. Both pointers are null when the name is no
// form, so a caller must rule that out before writing through them.
struct FlightFlags {
    bool* forward = nullptr;
    bool* climb = nullptr;
};

// The flags of the current form's flight controller class; none for a name that is no form.
FlightFlags flags_of(std::string_view form) {
    switch (forms::index_of(form)) {
        case forms::kRobo: return {&Roboflycontroler::car_trans_check, &Roboflycontroler::car_trans_up_check};
        case forms::kCar: return {&Carflycontroler::car_trans_check, &Carflycontroler::car_trans_up_check};
        case forms::kLeopard: return {&BikeflyContrloler::bike_trans_check, &BikeflyContrloler::bike_trans_up_check};
        case forms::kHelicopter:
            return {&Helicoptercontroler::heli_trans_check, &Helicoptercontroler::heli_trans_up_check};
        case forms::kPlane: return {&PlaneControler::plane_trans_check, &PlaneControler::plane_trans_up_check};
        default: return {};
    }
}

// Throws MissingReferenceError when the object carries no VirtualJoystick, because
// `need_component` does the look-up.
void set_vertical_mode(engine::GameObject& p_joystick, engine::VerticalMode mode) {
    need_component<engine::VirtualJoystick>(p_joystick).vertical_mode = mode;
}

// Pitch and roll cleared, yaw kept.
void level(engine::Transform& t) { t.set_euler_angles({0, t.euler_angles().y, 0}); }
}  // namespace

// Steers the current form while `flymode` is set. The car is tilted here but not moved; the other
// forms are pushed along the forward axis of the controller's own transform, not of the form that
// is being tilted.
void RoboTransformControler::update() {
    if (!flymode) return;
    engine::GameObject& form = *current_obj;
    const float dt = engine::time::delta();
    if (form.name != "car") {
        moveDirection = transform().forward();
        form_physics::move(form, moveDirection * dt * 1.f);  // 1 unit per second
    }
    const auto& stick = need_component<engine::VirtualJoystick>(*p_joystick);
    engine::Transform& t = form.transform();
    // Pitch and roll are set outright from the stick, not added up over frames, so a centred stick
    // levels the form at once. With axis_v 0.5 and axis_h -1 the form gets pitch -15 and roll 45;
    // yaw is kept.
    t.set_local_euler_angles({stick.axis_v() * -30.f, t.local_euler_angles().y, stick.axis_h() * -45.f});
}

// Switches fly mode for the current form: true takes off, false lands. Take-off sets both flight
// flags of the form's controller class and leaves the end of the climb to the delayed
// `off_playeruptranslate`.
void RoboTransformControler::onflymode(bool flybool) {
    engine::GameObject& form = *current_obj;
    const int index = forms::index_of(form.name);
    if (flybool) {
        flymode = true;
        // Clears the flags of all five classes first, so that only the pair set further down is
        // on, even if another form flew before.
        off_alltranslate();
        dialogs().ClearUI();
        p_joystick->set_active(true);
        flyuibtns.at(0)->set_active(false);
        flyuibtns.at(1)->set_active(true);
        form_physics::set_gravity(form, false);
        form_physics::set_kinematic(form, false);
        follow_camera().set_enabled(true);
        // Must come before the flags are written: for a name that is no form `flags_of` returns
        // null pointers. Such an object still gets fly mode, the buttons and the gravity change,
        // but no climb.
        if (index < 0) return;
        if (index == forms::kCar) {
            playercanvas.at(0)->set_active(false);
            need_component<CarPhysicsController>(form).set_enabled(false);
        }
        FlightFlags f = flags_of(form.name);
        *f.forward = true;
        *f.climb = true;
        // Ends the climb after a delay of 2. Only the climb flag is dropped then; the forward flag
        // stays set until landing or `off_playertranslate`.
        invoke("off_playeruptranslate", 2);
        if (index == forms::kCar) follow_camera().CameraSwitch(&form.transform(), 27, 6);
        return;
    }

    flymode = false;
    flyuibtns.at(0)->set_active(true);
    flyuibtns.at(1)->set_active(false);
    off_alltranslate();
    dialogs().ShowUI();
    p_joystick->set_active(true);
    // Gravity stays off: once a form has flown, its body has none for the rest of the scene.
    form_physics::set_kinematic(form, false);
    engine::Transform& t = form.transform();
    // What is undone depends on the form: the leopard is levelled and put at height 0, the car is
    // levelled where it is and gets its canvas and physics controller back, and the other three
    // only return the joystick to forward mode.
    switch (index) {
        case forms::kLeopard: {
            set_vertical_mode(*p_joystick, engine::VerticalMode::forward);
            level(t);
            engine::Vec3 p = t.position();
            t.set_position({p.x, 0, p.z});  // back on the ground plane
            break;
        }
        case forms::kCar:
            playercanvas.at(0)->set_active(true);
            p_joystick->set_active(false);
            need_component<CarPhysicsController>(form).set_enabled(true);
            follow_camera().CameraSwitch(&t, 27, 6);
            level(t);  // the car keeps its height
            break;
        case forms::kPlane:
        case forms::kRobo:
        case forms::kHelicopter:
            set_vertical_mode(*p_joystick, engine::VerticalMode::forward);  // height and tilt kept
            break;
        default:
            break;
    }
}

// Second half of the take-off. The form is looked up when this runs, not when it was scheduled.
// From here the joystick's vertical axis is in lift mode, until landing or a transformation sets
// forward mode again.
void RoboTransformControler::off_playeruptranslate() {
    if (bool* climb = flags_of(current_obj->name).climb) *climb = false;
    p_joystick->set_active(true);
    set_vertical_mode(*p_joystick, engine::VerticalMode::lift);
    dialogs().ShowUI();
}

// Counterpart for the forward flag alone; the climb flag and `flymode` are left as they are.
void RoboTransformControler::off_playertranslate() {
    if (bool* forward = flags_of(current_obj->name).forward) *forward = false;
}

// The flags are static members, one pair per class, so this reaches them without a form object and
// whichever form is current.
void RoboTransformControler::off_alltranslate() {
    Roboflycontroler::car_trans_check = Roboflycontroler::car_trans_up_check = false;
    PlaneControler::plane_trans_check = PlaneControler::plane_trans_up_check = false;
    Carflycontroler::car_trans_check = Carflycontroler::car_trans_up_check = false;
    BikeflyContrloler::bike_trans_check = BikeflyContrloler::bike_trans_up_check = false;
    Helicoptercontroler::heli_trans_check = Helicoptercontroler::heli_trans_up_check = false;
}

}  // namespace game

/*
 * Sets up the level and begins each change of form. start resets the counters and fly mode, makes
 * the third form current and fills in the texts. A change request is checked, then takes one of
 * two paths: from the robot, which makes the target current at once, or from another form, which
 * leaves current_obj as it is and hands the target name to its sequence. Both paths store the
 * pose, hide the joystick, switch the camera and only then start the timed sequence. check_scene
 * tests the lists that are indexed by fixed positions.
 */
#include "game/player/RoboTransformControler.h"

#include <array>
#include <string_view>

#include "game/missions/GameDialogs_389.h"
#include "game/missions/GlobalScripts.h"
#include "game/camera/SmoothFollow.h"
#include "game/player/form_physics.h"
#include "game/player/forms.h"
#include "game/player/need.h"
#include "game/player/standins/Minimap.h"
#include "game/player/standins/MinimapCompass.h"
#include "game/player/standins/MotorbikeCamera.h"

namespace game {

namespace {
using forms::kNames;
bool is_form(std::string_view name) { return forms::index_of(name) >= 0; }
}  // namespace

void RoboTransformControler::start() {
    totalcarhit = 0;
    carshitcount = 0;
    flymode = false;
    // Set before point_minimap_at_current, which passes current_obj on to the minimap and its
    // compass.
    current_obj = player(forms::kLeopard);
    flyuibtns.at(1)->set_active(false);
    point_minimap_at_current();
    // levelselection must come before settext, which prints totalcarhit: level index 3 gives
    // "Shoot 25 cars", "Level 4" and "0/25".
    levelselection();
    settext();
    invoke("offplayerrcccanvas", 1);
}

void RoboTransformControler::start_transformationto_Obj(std::string setobj) {
    // The form buttons pass only the five names; any other would end its sequence with no form
    // visible at all, so it is refused.
    if (!is_form(setobj)) {
        engine::log::error("RoboTransformControler: no form is named \"" + setobj + "\"; transformation ignored");
        return;
    }
    const std::string current = current_obj->name;
    // Asking for the form already in use does nothing, not even a sound.
    if (current == setobj) return;
    if (current == "robo") {
        onflymode(false);
        // The three sounds fall 2, 5 and 6 seconds after the request; a change from another form
        // gets only the first.
        invoke("playtransformsound", 2);
        invoke("playtransformsound", 5);
        invoke("playtransformsound", 6);
        transform_robotoobj(setobj);
    } else if (is_form(current)) {
        onflymode(false);
        invoke("playtransformsound", 2);
        transform_objto_obj(setobj);
    }
}

void RoboTransformControler::transform_robotoobj(std::string setobj) {
    dialogs().ClearUI();
    // The pose is read before current_obj moves on to the new form; the model and the target are
    // both placed by it.
    resetpositon = current_obj->transform().position();
    resetrotation = current_obj->transform().euler_angles();

    p_joystick->set_active(false);
    current_obj->set_active(false);
    Animrobot->set_active(true);
    Animrobot->transform().set_position(resetpositon);

    const int index = forms::index_of(setobj);  // "robo" is no target from the robot
    // Index 0 (the robot) and -1 (an unknown name) both fail this test, so current_obj then stays
    // the hidden robot.
    if (index > forms::kRobo) {
        current_obj = player(static_cast<size_t>(index));
        current_obj->transform().set_position(resetpositon);
        if (index == forms::kCar) playercanvas.at(0)->set_active(true);
    }
    // For a valid target this turns the new form, as current_obj was replaced just above.
    current_obj->transform().set_euler_angles(resetrotation);

    follow_camera().CameraSwitch(&playercams.at(1)->transform(), 13, 4);
    starttransformation(setobj);
}

void RoboTransformControler::transform_objto_obj(std::string setobj) {
    dialogs().ClearUI();
    resetpositon = current_obj->transform().position();
    resetrotation = current_obj->transform().euler_angles();

    // Only the position is copied to the robot here; the saved rotation stays in resetrotation.
    player(forms::kRobo).transform().set_position(resetpositon);
    p_joystick->set_active(false);
    current_obj->set_active(true);
    // A kinematic body is not moved by forces or gravity; the tail of the sequence releases it
    // again.
    form_physics::set_kinematic(*current_obj, true);
    for (auto& canvas : playercanvas) canvas->set_active(false);

    engine::GameObject& camera = need_tagged("MainCamera");
    // CameraSwitch is called on SmoothFollow, so that behaviour is enabled and MotorbikeCamera
    // disabled first; the path from the robot leaves both as they are.
    need_component<SmoothFollow>(camera).set_enabled(true);
    need_component<MotorbikeCamera>(camera).set_enabled(false);
    follow_camera().CameraSwitch(&playercams.at(1)->transform(), 13, 4);
    starttransformation2(setobj);
}

void RoboTransformControler::playtransformsound() { audio->play_one_shot(transformsound); }

void RoboTransformControler::offplayerrcccanvas() { playercanvas.at(0)->set_active(false); }

void RoboTransformControler::off_heliplanetext() { UnlockHeliplane_text->set_active(false); }

void RoboTransformControler::levelselection() {
    // Hit targets by level index. Indexes 10 to 15 (the third mission screen) have no target of
    // their own in the game's table; a target of 0 would win the mission at the first update
    // after any shot, so they continue the progression: 30, then five more each level.
    static constexpr std::array<int32_t, 16> kTargets = {10, 15, 20, 25, 30, 20, 25, 30, 35, 40,
                                                         30, 35, 40, 45, 50, 55};
    const int32_t level = GlobalScripts::CurrLevelIndex;
    // An index outside 0 to 15 leaves totalcarhit as it was, which is 0 when called from start.
    if (level >= 0 && level < static_cast<int32_t>(kTargets.size())) totalcarhit = kTargets[static_cast<size_t>(level)];
}

void RoboTransformControler::settext() {
    totalstatementtext->text = "Shoot " + std::to_string(totalcarhit) + " cars";
    // Widened to 64 bits so that adding 1 cannot overflow, whatever the 32-bit index holds.
    leveltext->text = "Level " + std::to_string(int64_t{GlobalScripts::CurrLevelIndex} + 1);
    TotalCarstext->text = std::to_string(carshitcount) + "/" + std::to_string(totalcarhit);
}

void RoboTransformControler::point_minimap_at_current() {
    need_component<Minimap>(*Mapplayer).setmapplayer_obj(current_obj);
    need_component<MinimapCompass>(*Mapplayer).setmapplayer_obj(current_obj);
}

SmoothFollow& RoboTransformControler::follow_camera() const {
    return need_component<SmoothFollow>(need_tagged("MainCamera"));
}

GameDialogs_389& RoboTransformControler::dialogs() const {
    return need_component<GameDialogs_389>(need_tagged("MainCamera"));
}

// at throws std::out_of_range when the list is too short for the index.
engine::GameObject& RoboTransformControler::player(size_t index) const { return *players.at(index); }

namespace {
// Appends one message per problem instead of stopping at the first, so a scene's mistakes can be
// corrected together.
void check_scene(const RoboTransformControler& c, std::vector<std::string>& problems) {
    if (c.players.size() != kNames.size())
        problems.push_back("players: needs the five forms \"robo\", \"car\", \"robotleopard\", \"helicopter\", "
                           "\"plane\" in this order; it has " + std::to_string(c.players.size()) + " element(s)");
    // The loop stops at the shorter of the two lists, so a list of three forms gets the size
    // message plus checks of elements 0 to 2.
    for (size_t i = 0; i < kNames.size() && i < c.players.size(); ++i) {
        const engine::GameObject* go = c.players[i].get();
        const std::string want = "; it must be the form \"" + std::string(kNames[i]) + "\"";
        if (!go)
            problems.push_back("players: element " + std::to_string(i) + " is empty" + want);
        else if (go->name != kNames[i])
            problems.push_back("players: element " + std::to_string(i) + " is \"" + go->name + "\"" + want);
    }
    auto at_least = [&](const char* field, size_t have, size_t need) {
        if (have < need)
            problems.push_back(std::string(field) + ": needs at least " + std::to_string(need) + " element(s); it has " +
                               std::to_string(have));
    };
    // The minimums follow from the fixed positions used: playercams and flyuibtns are read at 1,
    // playercanvas at 0.
    at_least("playercams", c.playercams.size(), 2);
    at_least("flyuibtns", c.flyuibtns.size(), 2);
    at_least("playercanvas", c.playercanvas.size(), 1);
}
}  // namespace

RS_REFLECT(RoboTransformControler) {
    using R = RoboTransformControler;
    r.field("Animrobot", &R::Animrobot);
    r.field("Mapplayer", &R::Mapplayer);
    r.field("UnlockHeliplane_text", &R::UnlockHeliplane_text);
    r.field("players", &R::players);
    r.field("playercams", &R::playercams);
    r.field("playercanvas", &R::playercanvas);
    r.field("transformeffects", &R::transformeffects);
    r.field("flyuibtns", &R::flyuibtns);
    r.field("p_joystick", &R::p_joystick);
    r.field("current_obj", &R::current_obj);
    // The lambda takes the address when called, because flymode is thread_local and each thread
    // has its own copy.
    r.static_field("flymode", [] { return &R::flymode; });
    r.static_field("carshitcount", [] { return &R::carshitcount; });
    r.field("resetpositon", &R::resetpositon);
    r.field("resetrotation", &R::resetrotation);
    r.field("TotalCarstext", &R::TotalCarstext);
    r.field("leveltext", &R::leveltext);
    r.field("totalstatementtext", &R::totalstatementtext);
    r.field("totalcarhit", &R::totalcarhit);
    r.field("audio", &R::audio);
    r.field("transformsound", &R::transformsound);
    r.field("moveDirection", &R::moveDirection);
    r.field("LeopardCam", &R::LeopardCam);

    r.op("start_transformationto_Obj", &R::start_transformationto_Obj);
    r.op("transform_robotoobj", &R::transform_robotoobj);
    r.op("transform_objto_obj", &R::transform_objto_obj);
    r.op("starttransformation", &R::starttransformation);
    r.op("starttransformation2", &R::starttransformation2);
    r.op("getcurrent_objplayer", &R::getcurrent_objplayer);
    r.op("playtransformsound", &R::playtransformsound);
    r.op("offplayerrcccanvas", &R::offplayerrcccanvas);
    r.op("off_heliplanetext", &R::off_heliplanetext);
    r.op("onflymode", &R::onflymode);
    r.op("off_playeruptranslate", &R::off_playeruptranslate);
    r.op("off_playertranslate", &R::off_playertranslate);
    r.op("off_alltranslate", &R::off_alltranslate);
    r.op("levelselection", &R::levelselection);
    r.op("settext", &R::settext);
    r.validate(check_scene);
}

}  // namespace game

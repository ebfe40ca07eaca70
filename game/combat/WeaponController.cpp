/*
 * Keeps the index of the current weapon and fires that weapon from the nozzle of the form the
 * player has at that moment. onfireweapon only sets a flag; update calls fireweapon on each frame
 * while it is set, and the pace of the shots is left to WeaponLauncher::Shoot. changeweaponsystem
 * steps the index and brings the robot's models and the button picture in line with it.
 */
#include "game/combat/WeaponController.h"

#include "engine/ui/ui.h"
#include "game/combat/WeaponLauncher.h"
#include "game/player/RoboTransformControler.h"

namespace game {

namespace {
constexpr int32_t kWeaponCount = 6;

engine::GameObject& current_form(const WeaponController& wc) {
    auto* controller = wc.get_component<RoboTransformControler>();
    if (!controller) throw engine::MissingReferenceError("WeaponController needs a RoboTransformControler beside it");
    return *controller->getcurrent_objplayer();
}

engine::Transform& nozzle_of(engine::GameObject& form) {
    engine::Transform* nozzle = form.transform().find("rocketnozzle");
    if (!nozzle) throw engine::MissingReferenceError("form \"" + form.name + "\" has no child \"rocketnozzle\"");
    return *nozzle;
}
}  // namespace

void WeaponController::start() { checkfire = false; }

void WeaponController::update() {
    if (checkfire) fireweapon();
}

void WeaponController::onfireweapon(bool setcheckfire) { checkfire = setcheckfire; }

void WeaponController::changeweaponsystem() {
    // Runs from 0 to 5 and wraps: at 5, 5 + 1 equals kWeaponCount and the index returns to 0.
    CurrentWeapon = CurrentWeapon + 1 == kWeaponCount ? 0 : CurrentWeapon + 1;
    if (current_form(*this).name == "robo") {
        // All models are switched off before the chosen one goes on, so the previous index need
        // not be remembered.
        for (auto& model : roboweaponlist) model->set_active(false);
        roboweaponlist.at(CurrentWeapon)->set_active(true);
    }
    auto* picture = weaponsbuttons->get_component<engine::Image>();
    if (!picture) throw engine::MissingReferenceError("the weapon button has no Image");
    picture->sprite = images.at(CurrentWeapon);
}

void WeaponController::fireweapon() {
    engine::GameObject& form = current_form(*this);
    engine::GameObject& weapon = *WeaponLists.at(CurrentWeapon);
    engine::log::debug("player" + form.name + weapon.name);
    const engine::Transform& nozzle = nozzle_of(form);
    // The weapon is moved before Shoot because the launcher takes its firing direction, and
    // without muzzle points its spawn position too, from its own transform.
    weapon.transform().set_position(nozzle.position());
    weapon.transform().set_euler_angles(nozzle.euler_angles());
    if (auto* launcher = weapon.get_component<WeaponLauncher>()) launcher->Shoot();
}

RS_REFLECT(WeaponController) {
    r.field("WeaponLists", &WeaponController::WeaponLists);
    r.field("roboweaponlist", &WeaponController::roboweaponlist);
    r.field("CurrentWeapon", &WeaponController::CurrentWeapon);
    r.field("images", &WeaponController::images);
    r.field("weaponsbuttons", &WeaponController::weaponsbuttons);
    r.field("checkfire", &WeaponController::checkfire);
    r.op("onfireweapon", &WeaponController::onfireweapon);
    r.op("changeweaponsystem", &WeaponController::changeweaponsystem);
    r.op("fireweapon", &WeaponController::fireweapon);
}

}  // namespace game

/*
 * Adds three timed melee attacks to the shared flight step. Each press fires an animator trigger
 * at once and schedules by name the calls that open the hit volumes, show an effect and close
 * everything again two seconds later. The scheduled calls are not tied to the press that made
 * them, so overlapping attacks share one set of volumes and effects.
 */
#include "game/player/BikeflyContrloler.h"

namespace game {

void BikeflyContrloler::start() {
    // The base start clears both flight flags, so an override that skipped it would keep their old
    // values.
    FlightController::start();
    Anim = get_component<engine::Animator>();
    particle1->set_active(false);
}

// Pushes whatever body the form's particles hit away from the form, with a continuous force.
void BikeflyContrloler::on_particle_collision(engine::GameObject& other) {
    auto* body = other.get_component<engine::Rigidbody>();
    if (!body) return;
    // Only the direction counts, not the distance: a body 3 units away along x gets the force (5,
    // 0, 0).
    const engine::Vec3 away = (other.transform().position() - transform().position()).normalized();
    body->add_force(away * 5.f, engine::ForceMode::Force);
}

// Attacks: delays in seconds of game time from the press. Presses never block each other; any
// DisableCol closes the hit volumes, whichever press opened them.
void BikeflyContrloler::Damage_State_Pressed() {
    invoke("EnableCol", 1.2f);
    invoke("showAffect", 1.3f);
    invoke("playClip", 1.3f);
    Anim->set_trigger("punch");
    invoke("DisableCol", 2.f);
}

// Presses at 0 and 0.5 s open the volumes at 1.0 and 1.5 s, but the first close at 2.0 s ends both
// windows.
void BikeflyContrloler::Attack() {
    invoke("EnableCol", 1.f);
    Anim->set_trigger("kick");
    invoke("DisableCol", 2.f);
}

void BikeflyContrloler::Hulk() {
    invoke("EnableCol", 1.f);
    invoke("showAffect2", 1.1f);
    Anim->set_trigger("hulk");
    invoke("DisableCol", 2.f);
}

void BikeflyContrloler::EnableCol() {
    node1->set_enabled(true);
    node2->set_enabled(true);
}

void BikeflyContrloler::DisableCol() {
    node1->set_enabled(false);
    node2->set_enabled(false);
    particle1->set_active(false);
    particle2->set_active(false);
}

void BikeflyContrloler::showAffect() { particle1->set_active(true); }
void BikeflyContrloler::showAffect2() { particle2->set_active(true); }

void BikeflyContrloler::playClip() {
    audioSource->clip = audioClip;
    audioSource->play_one_shot(audioClip);
}

RS_REFLECT(BikeflyContrloler) {
    using B = BikeflyContrloler;
    r.static_field("bike_trans_check", [] { return &B::bike_trans_check; });
    r.static_field("bike_trans_up_check", [] { return &B::bike_trans_up_check; });
    r.field("Anim", &B::Anim);
    r.field("node1", &B::node1);
    r.field("node2", &B::node2);
    r.field("particle1", &B::particle1);
    r.field("particle2", &B::particle2);
    r.field("audioSource", &B::audioSource);
    r.field("audioClip", &B::audioClip);
    r.op("Damage_State_Pressed", &B::Damage_State_Pressed);
    r.op("Attack", &B::Attack);
    r.op("Hulk", &B::Hulk);
    r.op("EnableCol", &B::EnableCol);
    r.op("DisableCol", &B::DisableCol);
    r.op("showAffect", &B::showAffect);
    r.op("showAffect2", &B::showAffect2);
    r.op("playClip", &B::playClip);
}

}  // namespace game

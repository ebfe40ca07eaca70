// Flight controller of the "robotleopard" form, with its three melee attacks: each sets an
// animator trigger and opens the hit volumes for a window, with effects and a sound.
#pragma once

#include <memory>

#include "engine/media/media.h"
#include "engine/physics/physics.h"
#include "game/player/FlightController.h"

namespace game {

class BikeflyContrloler : public FlightController {
public:
    static inline thread_local bool bike_trans_check = false;     // forward flag
    static inline thread_local bool bike_trans_up_check = false;  // climb flag

    engine::Ref<engine::Animator> Anim;  // its own object's, taken at start
    engine::Ref<engine::BoxCollider> node1;  // hit volumes
    engine::Ref<engine::BoxCollider> node2;
    engine::Ref<engine::GameObject> particle1;  // punch effect; hidden at start
    engine::Ref<engine::GameObject> particle2;  // "hulk" effect
    engine::Ref<engine::AudioSource> audioSource;
    std::shared_ptr<engine::AudioClip> audioClip;  // the punch sound

    BikeflyContrloler() : FlightController(bike_trans_check, bike_trans_up_check, 0.6f, 0.9f) {}

    void start() override;
    void on_particle_collision(engine::GameObject& other) override;

    void Damage_State_Pressed();
    void Attack();
    void Hulk();
    void EnableCol();
    void DisableCol();
    void showAffect();
    void showAffect2();
    void playClip();
};

}  // namespace game

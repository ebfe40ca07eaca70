/*
 * Registers the fields that launchers and projectiles share; the type is marked abstract, and
 * WeaponLauncher takes this registration in through r.base.
 */
#include "game/combat/WeaponBase.h"

namespace game {

RS_REFLECT(WeaponBase) {
    r.abstract();
    r.field("Owner", &WeaponBase::Owner);
    r.field("Target", &WeaponBase::Target);
    r.field("TargetTag", &WeaponBase::TargetTag);
    r.field("RigidbodyProjectile", &WeaponBase::RigidbodyProjectile);
    r.field("TorqueSpeedAxis", &WeaponBase::TorqueSpeedAxis);
    r.field("TorqueObject", &WeaponBase::TorqueObject);
}

}  // namespace game

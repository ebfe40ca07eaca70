/*
 * Registers the fields shared by projectile damage under an abstract type, which Damage names as
 * its base.
 */
#include "game/combat/DamageBase.h"

namespace game {

RS_REFLECT(DamageBase) {
    r.abstract();
    r.field("Effect", &DamageBase::Effect);
    r.field("Owner", &DamageBase::Owner);
    r.field("Damage", &DamageBase::Damage);
    r.field("TargetTag", &DamageBase::TargetTag);
}

}  // namespace game

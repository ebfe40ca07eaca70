#include "game/player/Transformback_Tire.h"

namespace game {

// Degrees per frame: frame time x 3 x speed.
void Transformback_Tire::update() {
    transform().rotate({engine::time::delta() * 3 * bikeScript->currentSpeed, 0, 0}, engine::Space::Self);
}

RS_REFLECT(Transformback_Tire) { r.field("bikeScript", &Transformback_Tire::bikeScript); }

}  // namespace game

#include "game/player/Tranformationplayer.h"

namespace game {

// Also taken when it wakes: the robot-to-vehicle sequence activates the model and may call it
// before the model's start has run.
void Tranformationplayer::awake() { anim = get_component<engine::Animator>(); }
void Tranformationplayer::start() { anim = get_component<engine::Animator>(); }

void Tranformationplayer::play_transformation() { anim->set_bool("start", true); }
void Tranformationplayer::off_transformation() { anim->set_bool("start", false); }

RS_REFLECT(Tranformationplayer) {
    r.field("anim", &Tranformationplayer::anim);
    r.op("play_transformation", &Tranformationplayer::play_transformation);
    r.op("off_transformation", &Tranformationplayer::off_transformation);
}

}  // namespace game

// Publishes the game's identifier, the prefix of the packaged picture and privacy-text file names,
// in the settings store ("GameId") each time its scene object is created. Created before any
// first frame, so the consent controller's start reads the value of this run.
#pragma once

#include <string>

#include "engine/api.h"

namespace game {

class GameId : public engine::Behaviour {
public:
    std::string gameid;  // "" or a prefix: "mygame_", or a folder inside the assets, "mygame/"

    void awake() override;
};

}  // namespace game

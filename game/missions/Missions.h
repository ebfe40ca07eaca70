// Types the mission objective into a text line, one character per step with a click. The
// objective is chosen by the build index of the loaded scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/api.h"
#include "engine/media/media.h"
#include "engine/ui/ui.h"

namespace game {

class Missions : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> clip;  // played before each typing step
    std::string mission1;
    std::string mission2 = "Criminal is Breaking Out his Gang Members";
    int32_t l = 0;  // next character to type; shared by both texts and never reset
    engine::Ref<engine::Text> missionTextMesh;
    engine::Ref<engine::AudioSource> audioSource;  // the click plays on this reference's object
    bool isMissionTyping = false;                  // true once typing has finished

    void start() override;

    // `showtime` seconds between steps; `str` gives only the number of characters, which are
    // taken from mission1.
    void StartMissionMessage(float showtime, std::string str);
    // Types mission2 at 0.1 s per step, without stopping running steps.
    void StartMissionMessage();

    // The objective of a build index, or null where the scene types none.
    static const char* objective_for(int build_index);

private:
    void begin(float showtime, const std::string* text, size_t count);
    engine::Routine type(float showtime, const std::string* text, size_t count);
};

}  // namespace game

// The carousel: one model of GOList shown at a time, the shown index kept under "SelectedHorse";
// previous/next buttons and the arrow keys wrap round, back and next-level leave by build order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class HorseSelection : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> buttonSound;
    std::vector<engine::Ref<engine::GameObject>> GOList;  // at least one model
    int32_t _currentID = 0;                                // index of the shown model

    void start() override;
    void update() override;

    void ShowNext();
    void ShowPrevious();
    void ButtonBack();
    void ButtonNexLevel();

private:
    void show(int32_t id);
    void click();
};

}  // namespace game

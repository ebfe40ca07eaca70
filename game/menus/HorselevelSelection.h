// The four-level screen: each open level button loads its own free-roam scene at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class HorselevelSelection : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> buttonSound;
    engine::Ref<engine::GameObject> loading;
    // The four level buttons in order, each with its lock overlay as first child. This screen
    // enables the button component instead of making it interactable.
    std::vector<engine::Ref<engine::GameObject>> levelsContent;
    int32_t levelOpen = 0;  // from "Horse1" before the first frame

    static constexpr int32_t kMaxOpen = 4;

    void start() override;
    void update() override;

    void OnBtnLevel1();
    void OnBtnLevel2();
    void OnBtnLevel3();
    void OnBtnLevel4();
    void OnLoading();
    void OnBtnBack();

private:
    void level(const char* scene);
    void click();
};

}  // namespace game

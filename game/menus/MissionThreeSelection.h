// The third city's mission screen: buttons 1 to 6 store level indexes 10 to 15 and load "The City 3"
// at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class MissionThreeSelection : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> buttonSound;
    engine::Ref<engine::GameObject> loading;
    // The six mission buttons in order, each with its lock overlay as first child. The sixth is never
    // opened by this screen: "Tank3" is clamped to 5.
    std::vector<engine::Ref<engine::GameObject>> levelsContent;
    int32_t levelOpen = 0;  // from "Tank3" before the first frame

    static constexpr int32_t kMaxOpen = 5;

    void start() override;
    void update() override;

    void OnBtnLevel1();
    void OnBtnLevel2();
    void OnBtnLevel3();
    void OnBtnLevel4();
    void OnBtnLevel5();
    void OnBtnLevel6();
    void OnLoading();
    void OnBtnBack();

private:
    void level(int32_t index, const char* scene);
    void click();
};

}  // namespace game

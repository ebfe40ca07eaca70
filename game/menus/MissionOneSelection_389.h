// The first city's mission screen: a mission button stores its level index at once and loads
// "Task2_389" 10 s of game time later, behind the loading panel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class MissionOneSelection_389 : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> buttonSound;
    engine::Ref<engine::GameObject> loading;
    // The six mission buttons in order, each with its lock overlay as first child. The sixth is never
    // opened by this screen: "Tank1" is clamped to 5.
    std::vector<engine::Ref<engine::GameObject>> levelsContent;
    int32_t levelOpen = 0;  // from "Tank1" before the first frame

    static constexpr int32_t kMaxOpen = 5;

    void start() override;
    void update() override;

    void OnBtnLevel1() { level(0); }
    void OnBtnLevel2() { level(1); }
    void OnBtnLevel3() { level(2); }
    void OnBtnLevel4() { level(3); }
    void OnBtnLevel5() { level(4); }
    void OnBtnLevel6() { level(5); }
    void OnLoading();
    void OnBtnBack();

private:
    void level(int32_t index);
    void click();
    engine::Routine load_after(const char* scene, float seconds);
    engine::Routine back_after(float seconds);
};

}  // namespace game

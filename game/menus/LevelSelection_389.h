// The city selection (the scene after the main menu in build order): the first "LevelOpen" city
// buttons are open; a city button names its mission screen, which loads one frame later behind the
// loading panel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class LevelSelection_389 : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> buttonSound;
    engine::Ref<engine::GameObject> loading;
    // The city buttons in order; each carries a Button and, as its first child, its lock overlay.
    std::vector<engine::Ref<engine::GameObject>> levelsContent;
    int32_t levelOpen = 0;  // 1 or 2, from "LevelOpen" when created; the scene's value is overwritten
    engine::Ref<engine::GameObject> bg;
    engine::Ref<engine::GameObject> scroll;
    engine::Ref<engine::GameObject> btns;
    // Game-wide: the scene the last city button named; NextScene loads it. Empty at launch.
    static inline thread_local std::string levelLoaded;

    static constexpr int32_t kMaxOpen = 2;

    void awake() override;
    void update() override;

    void ChangeScene(std::string sceneName);
    void OnLoading();
    void NextScene();
    void OnBtnBack();

private:
    void click();
};

}  // namespace game

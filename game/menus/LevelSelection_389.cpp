/*
 * Opens city buttons from a stored count and loads the scene a pressed button names. The name
 * travels through the static levelLoaded: ChangeScene stores it, OnLoading swaps the screen for
 * the loading panel and schedules NextScene, and NextScene loads whatever is stored by then. Back,
 * by button or key, goes one scene down in build order.
 */
#include "game/menus/LevelSelection_389.h"

#include "game/menus/screens.h"
#include "services/ads/CustomAnalytics.h"

namespace game {

void LevelSelection_389::awake() {
    levelOpen = menus::read_open_count("LevelOpen", "Levlssss", kMaxOpen);
    engine::log::debug(std::to_string(levelOpen));
}

// The back key is looked at before the buttons, so a broken button list cannot stop it.
void LevelSelection_389::update() {
    if (menus::back_key_released()) {
        click();
        if (menus::on_android()) engine::scene::load(engine::scene::active_build_index() - 1);
    }
    menus::open_buttons(levelsContent, levelOpen, false);
}

// The argument is moved into levelLoaded last because the analytics call and the log still need
// it; after the move its content is unspecified.
void LevelSelection_389::ChangeScene(std::string sceneName) {
    CustomAnalytics::logLevelStarted("Mission", sceneName);
    engine::log::debug(sceneName);
    click();
    OnLoading();
    levelLoaded = std::move(sceneName);
}

// NextScene runs after the current call has finished, so it reads the name stored just after this.
void LevelSelection_389::OnLoading() {
    loading->set_active(true);
    bg->set_active(false);
    scroll->set_active(false);
    btns->set_active(false);
    // The method is found by this text, so it has to match the name registered in the reflection
    // block below.
    invoke("NextScene", 0);
}

void LevelSelection_389::NextScene() {
    engine::log::debug(levelLoaded);
    engine::scene::load(levelLoaded);
}

void LevelSelection_389::OnBtnBack() {
    CustomAnalytics::logLevelStarted("Back", "MainMenu");
    click();
    engine::scene::load(engine::scene::active_build_index() - 1);
}

void LevelSelection_389::click() { menus::play_click(*this, buttonSound); }

RS_REFLECT(LevelSelection_389) {
    r.field("buttonSound", &LevelSelection_389::buttonSound);
    r.field("loading", &LevelSelection_389::loading);
    r.field("levelsContent", &LevelSelection_389::levelsContent);
    r.field("levelOpen", &LevelSelection_389::levelOpen);
    r.field("bg", &LevelSelection_389::bg);
    r.field("scroll", &LevelSelection_389::scroll);
    r.field("btns", &LevelSelection_389::btns);
    // Handed over as a function because levelLoaded is thread_local: its address differs per
    // thread and is not a compile-time constant.
    r.static_field("levelLoaded", [] { return &LevelSelection_389::levelLoaded; });
    r.op("ChangeScene", &LevelSelection_389::ChangeScene);
    r.op("OnLoading", &LevelSelection_389::OnLoading);
    r.op("NextScene", &LevelSelection_389::NextScene);
    r.op("OnBtnBack", &LevelSelection_389::OnBtnBack);
    r.validate([](const LevelSelection_389& s, std::vector<std::string>& problems) {
        menus::check_content(s.levelsContent, LevelSelection_389::kMaxOpen, problems);
    });
}

}  // namespace game

/*
 * Runs a mission screen whose choice passes to the next scene through
 * GlobalScripts::CurrLevelIndex. A button raises the loading panel, starts a delayed load and
 * stores its index straight away. Because the load comes ten seconds later, the index in force is
 * the one stored last: pressing button 2 and then button 4 leaves 3.
 */
#include "game/menus/MissionOneSelection_389.h"

#include <string>

#include "game/menus/screens.h"
#include "game/missions/GlobalScripts.h"
#include "services/ads/CustomAnalytics.h"

namespace game {

void MissionOneSelection_389::start() { levelOpen = menus::read_open_count("Tank1", "Open Tanks1 Level: ", kMaxOpen); }

void MissionOneSelection_389::update() {
    menus::open_buttons(levelsContent, levelOpen, false);
    if (menus::back_key_released()) {
        click();
        // The key goes to build index 1 at once, whereas the back button waits a second and steps
        // one scene down.
        if (menus::on_android()) engine::scene::load(1);
    }
}

void MissionOneSelection_389::level(int32_t index) {
    click();
    OnLoading();
    GlobalScripts::CurrLevelIndex = index;
    // Reports the zero-based index, so the first button is logged as "0".
    CustomAnalytics::logLevelStarted("Level_No", std::to_string(index));
}

// Each call schedules its own load; a second press before the first fires loads the same scene again.
void MissionOneSelection_389::OnLoading() {
    loading->set_active(true);
    start_routine(load_after("Task2_389", 10), "loading");
}

void MissionOneSelection_389::OnBtnBack() {
    click();
    start_routine(back_after(1), "back");
}

// The routine keeps only the pointer across its wait, so scene must outlive it. The string literal
// passed by OnLoading() does; the buffer of a temporary string would not.
engine::Routine MissionOneSelection_389::load_after(const char* scene, float seconds) {
    co_await engine::wait_seconds(seconds);
    engine::scene::load(scene);
}

engine::Routine MissionOneSelection_389::back_after(float seconds) {
    co_await engine::wait_seconds(seconds);
    // Evaluated after the wait, so the step back is counted from the scene active then, not from
    // the one at the press.
    engine::scene::load(engine::scene::active_build_index() - 1);
}

void MissionOneSelection_389::click() { menus::play_click(*this, buttonSound); }

RS_REFLECT(MissionOneSelection_389) {
    r.field("buttonSound", &MissionOneSelection_389::buttonSound);
    r.field("loading", &MissionOneSelection_389::loading);
    r.field("levelsContent", &MissionOneSelection_389::levelsContent);
    r.field("levelOpen", &MissionOneSelection_389::levelOpen);
    r.op("OnBtnLevel1", &MissionOneSelection_389::OnBtnLevel1);
    r.op("OnBtnLevel2", &MissionOneSelection_389::OnBtnLevel2);
    r.op("OnBtnLevel3", &MissionOneSelection_389::OnBtnLevel3);
    r.op("OnBtnLevel4", &MissionOneSelection_389::OnBtnLevel4);
    r.op("OnBtnLevel5", &MissionOneSelection_389::OnBtnLevel5);
    r.op("OnBtnLevel6", &MissionOneSelection_389::OnBtnLevel6);
    r.op("OnLoading", &MissionOneSelection_389::OnLoading);
    r.op("OnBtnBack", &MissionOneSelection_389::OnBtnBack);
    r.validate([](const MissionOneSelection_389& s, std::vector<std::string>& problems) {
        // Uses the same kMaxOpen that caps the count in start(), so changing the constant moves
        // both together.
        menus::check_content(s.levelsContent, MissionOneSelection_389::kMaxOpen, problems);
    });
}

}  // namespace game

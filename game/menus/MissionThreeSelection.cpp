/*
 * Offers missions that share one scene and differ by the index left in
 * GlobalScripts::CurrLevelIndex. start() reads the open count, update() applies it to the buttons
 * and watches the back key, and every mission button goes through level(). The scene is requested
 * within the press itself, with no delay.
 */
#include "game/menus/MissionThreeSelection.h"

#include "game/menus/screens.h"
#include "game/missions/GlobalScripts.h"

namespace game {

// The count is taken once here; update() keeps using levelOpen and does not look at the stored
// value again.
void MissionThreeSelection::start() { levelOpen = menus::read_open_count("Tank3", "Open Truck1 Level: ", kMaxOpen); }

void MissionThreeSelection::update() {
    menus::open_buttons(levelsContent, levelOpen, false);
    if (menus::back_key_released()) {
        click();
        if (menus::on_android()) engine::scene::load(1);
    }
}

// Button n stores n + 9, so the first gives 10 and the sixth 15. The scene is the same for all
// six, which leaves the index as the only thing that tells the missions apart.
void MissionThreeSelection::OnBtnLevel1() { level(10, "The City 3"); }
void MissionThreeSelection::OnBtnLevel2() { level(11, "The City 3"); }
void MissionThreeSelection::OnBtnLevel3() { level(12, "The City 3"); }
// Levels 13 to 15 have no countdown entry of their own (see docs/missions.md).
void MissionThreeSelection::OnBtnLevel4() { level(13, "The City 3"); }
void MissionThreeSelection::OnBtnLevel5() { level(14, "The City 3"); }
void MissionThreeSelection::OnBtnLevel6() { level(15, "The City 3"); }

void MissionThreeSelection::level(int32_t index, const char* scene) {
    click();
    OnLoading();
    // Stored before the load is requested, so the index is already in place however soon the new
    // scene begins to run.
    GlobalScripts::CurrLevelIndex = index;
    engine::scene::load(scene);
}

void MissionThreeSelection::OnLoading() { loading->set_active(true); }

// Goes straight to build index 1 on every platform and without a click, while the back key clicks
// everywhere and loads only on Android.
void MissionThreeSelection::OnBtnBack() { engine::scene::load(1); }

void MissionThreeSelection::click() { menus::play_click(*this, buttonSound); }

RS_REFLECT(MissionThreeSelection) {
    r.field("buttonSound", &MissionThreeSelection::buttonSound);
    r.field("loading", &MissionThreeSelection::loading);
    r.field("levelsContent", &MissionThreeSelection::levelsContent);
    r.field("levelOpen", &MissionThreeSelection::levelOpen);
    r.op("OnBtnLevel1", &MissionThreeSelection::OnBtnLevel1);
    r.op("OnBtnLevel2", &MissionThreeSelection::OnBtnLevel2);
    r.op("OnBtnLevel3", &MissionThreeSelection::OnBtnLevel3);
    r.op("OnBtnLevel4", &MissionThreeSelection::OnBtnLevel4);
    r.op("OnBtnLevel5", &MissionThreeSelection::OnBtnLevel5);
    r.op("OnBtnLevel6", &MissionThreeSelection::OnBtnLevel6);
    r.op("OnLoading", &MissionThreeSelection::OnLoading);
    r.op("OnBtnBack", &MissionThreeSelection::OnBtnBack);
    r.validate([](const MissionThreeSelection& s, std::vector<std::string>& problems) {
        menus::check_content(s.levelsContent, MissionThreeSelection::kMaxOpen, problems);
    });
}

}  // namespace game

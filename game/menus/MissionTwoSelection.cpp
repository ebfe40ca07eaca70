/*
 * Offers missions spread over two city scenes. A button hands level() both a level index and a
 * scene name; level() clicks, shows the loading panel, stores the index in
 * GlobalScripts::CurrLevelIndex and requests the scene. The open count is read at the start and
 * applied to the buttons on each update.
 */
#include "game/menus/MissionTwoSelection.h"

#include "game/menus/screens.h"
#include "game/missions/GlobalScripts.h"

namespace game {

void MissionTwoSelection::start() { levelOpen = menus::read_open_count("Tank2", "Open Truck2 Level: ", kMaxOpen); }

void MissionTwoSelection::update() {
    // Reapplied every frame from levelOpen, so a new value in that field reaches the buttons at
    // the next update.
    menus::open_buttons(levelsContent, levelOpen, false);
    if (menus::back_key_released()) {
        click();
        if (menus::on_android()) engine::scene::load(1);
    }
}

// Buttons 1 to 5 store their number plus 4, so the third gives 7.
void MissionTwoSelection::OnBtnLevel1() { level(5, "The City 1"); }
void MissionTwoSelection::OnBtnLevel2() { level(6, "The City 1"); }
void MissionTwoSelection::OnBtnLevel3() { level(7, "The City 1"); }
void MissionTwoSelection::OnBtnLevel4() { level(8, "The City 1"); }
void MissionTwoSelection::OnBtnLevel5() { level(9, "The City 1"); }
// The same level index as the first button, in the other city.
void MissionTwoSelection::OnBtnLevel6() { level(5, "The City 2"); }

// The scene is a parameter because the index alone does not determine it: 5 is used with "The City
// 1" and with "The City 2".
void MissionTwoSelection::level(int32_t index, const char* scene) {
    click();
    OnLoading();
    // Has to precede the load request, so that the new scene cannot start with the index of an
    // earlier choice.
    GlobalScripts::CurrLevelIndex = index;
    engine::scene::load(scene);
}

void MissionTwoSelection::OnLoading() { loading->set_active(true); }

void MissionTwoSelection::OnBtnBack() { engine::scene::load(1); }

void MissionTwoSelection::click() { menus::play_click(*this, buttonSound); }

RS_REFLECT(MissionTwoSelection) {
    r.field("buttonSound", &MissionTwoSelection::buttonSound);
    r.field("loading", &MissionTwoSelection::loading);
    r.field("levelsContent", &MissionTwoSelection::levelsContent);
    r.field("levelOpen", &MissionTwoSelection::levelOpen);
    // The buttons are registered by name, so renaming a method means changing its text here and
    // wherever that name is used.
    r.op("OnBtnLevel1", &MissionTwoSelection::OnBtnLevel1);
    r.op("OnBtnLevel2", &MissionTwoSelection::OnBtnLevel2);
    r.op("OnBtnLevel3", &MissionTwoSelection::OnBtnLevel3);
    r.op("OnBtnLevel4", &MissionTwoSelection::OnBtnLevel4);
    r.op("OnBtnLevel5", &MissionTwoSelection::OnBtnLevel5);
    r.op("OnBtnLevel6", &MissionTwoSelection::OnBtnLevel6);
    r.op("OnLoading", &MissionTwoSelection::OnLoading);
    r.op("OnBtnBack", &MissionTwoSelection::OnBtnBack);
    r.validate([](const MissionTwoSelection& s, std::vector<std::string>& problems) {
        menus::check_content(s.levelsContent, MissionTwoSelection::kMaxOpen, problems);
    });
}

}  // namespace game

/*
 * Drives a level screen whose buttons each load a scene by name. start() reads how many levels are
 * open, update() applies that count to the buttons each frame, and a press goes through level(),
 * which clicks, raises the loading panel and requests the scene.
 */
#include "game/menus/HorselevelSelection.h"

#include "game/menus/screens.h"

namespace game {

// Read once, so a change to the stored "Horse1" count shows only after this screen starts again.
void HorselevelSelection::start() { levelOpen = menus::read_open_count("Horse1", "Open Dog Level: ", kMaxOpen); }

void HorselevelSelection::update() {
    menus::open_buttons(levelsContent, levelOpen, true);
    if (menus::back_key_released()) {
        click();
        // On other platforms the key still clicks but leaves the screen open.
        if (menus::on_android()) engine::scene::load(1);
    }
}

// The level index is left as it is: these scenes have no mission.
void HorselevelSelection::OnBtnLevel1() { level("Horse1"); }
void HorselevelSelection::OnBtnLevel2() { level("Horse2"); }
void HorselevelSelection::OnBtnLevel3() { level("Horse3"); }
// This scene name does not follow the "Horse" pattern, so the names cannot be built from the
// button number.
void HorselevelSelection::OnBtnLevel4() { level("level2"); }

void HorselevelSelection::level(const char* scene) {
    click();
    OnLoading();
    engine::scene::load(scene);
}

void HorselevelSelection::OnLoading() { loading->set_active(true); }

void HorselevelSelection::OnBtnBack() { engine::scene::load(1); }

void HorselevelSelection::click() { menus::play_click(*this, buttonSound); }

RS_REFLECT(HorselevelSelection) {
    r.field("buttonSound", &HorselevelSelection::buttonSound);
    r.field("loading", &HorselevelSelection::loading);
    r.field("levelsContent", &HorselevelSelection::levelsContent);
    r.field("levelOpen", &HorselevelSelection::levelOpen);
    r.op("OnBtnLevel1", &HorselevelSelection::OnBtnLevel1);
    r.op("OnBtnLevel2", &HorselevelSelection::OnBtnLevel2);
    r.op("OnBtnLevel3", &HorselevelSelection::OnBtnLevel3);
    r.op("OnBtnLevel4", &HorselevelSelection::OnBtnLevel4);
    r.op("OnLoading", &HorselevelSelection::OnLoading);
    r.op("OnBtnBack", &HorselevelSelection::OnBtnBack);
    r.validate([](const HorselevelSelection& s, std::vector<std::string>& problems) {
        menus::check_content(s.levelsContent, HorselevelSelection::kMaxOpen, problems);
    });
}

}  // namespace game

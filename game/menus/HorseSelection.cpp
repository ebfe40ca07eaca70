/*
 * Runs a carousel in which the buttons and arrow keys step through GOList and show() does the
 * actual switch. show() is the one place that moves _currentID after loading, and it writes the
 * same index to the preferences, so the shown model and the stored choice stay together. Opening
 * the screen resets the choice to the first model.
 */
#include "game/menus/HorseSelection.h"

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "game/menus/screens.h"

namespace game {
namespace {

constexpr const char* kSelected = "SelectedHorse";

}  // namespace

void HorseSelection::start() {
    engine::platform::prefs().set_int(kSelected, 0);
    engine::time::set_time_scale(1);
    // Any model may be active in the scene as saved, and show() hides just the one at _currentID,
    // so all are hidden first.
    for (auto& model : GOList) model->set_active(false);
    show(0);
}

void HorseSelection::update() {
    engine::log::debug(std::to_string(engine::platform::prefs().get_int(kSelected, 0)) + " Selected");
    // Each arrow clicks twice: once in the step it calls and once here.
    if (engine::input::key_down("RightArrow")) {
        ShowNext();
        click();
    }
    if (engine::input::key_down("LeftArrow")) {
        click();
        ShowPrevious();
    }
}

void HorseSelection::ShowNext() {
    click();
    show(_currentID + 1);
}

void HorseSelection::ShowPrevious() {
    click();
    show(_currentID - 1);
}

void HorseSelection::ButtonBack() {
    click();
    engine::scene::load(engine::scene::active_build_index() - 1);
}

void HorseSelection::ButtonNexLevel() {
    click();
    engine::scene::load(engine::scene::active_build_index() + 1);
}

// Only one step past either end is wrapped; the buttons never ask for more.
void HorseSelection::show(int32_t id) {
    const auto count = static_cast<int32_t>(GOList.size());
    // With three models, stepping on from 2 asks for 3 and gives 0; stepping back from 0 asks for
    // -1 and gives 2.
    if (id == count)
        id = 0;
    else if (id < 0)
        id = count - 1;
    // Hiding comes before showing so that a list of one model, where old and new index are both 0,
    // ends with it visible. at() throws on an empty list or a _currentID outside it.
    GOList.at(static_cast<size_t>(_currentID))->set_active(false);
    _currentID = id;
    GOList.at(static_cast<size_t>(_currentID))->set_active(true);
    engine::platform::prefs().set_int(kSelected, _currentID);
}

void HorseSelection::click() { menus::play_click(*this, buttonSound); }

RS_REFLECT(HorseSelection) {
    r.field("buttonSound", &HorseSelection::buttonSound);
    r.field("GOList", &HorseSelection::GOList);
    r.field("_currentID", &HorseSelection::_currentID);
    r.op("ShowNext", &HorseSelection::ShowNext);
    r.op("ShowPrevious", &HorseSelection::ShowPrevious);
    r.op("ButtonBack", &HorseSelection::ButtonBack);
    r.op("ButtonNexLevel", &HorseSelection::ButtonNexLevel);
    r.validate([](const HorseSelection& s, std::vector<std::string>& problems) {
        if (s.GOList.empty()) problems.push_back("GOList: holds no model; the carousel shows one at a time");
    });
}

}  // namespace game

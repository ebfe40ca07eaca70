/*
 * Counts down the time limit of the current level, shows it as minutes and seconds, and opens the
 * time's up dialog on the main camera once it runs out. The first enable picks the limit and
 * clears the flags; update() then subtracts game time unless isGamePaused is set, which the
 * dialogs also do.
 */
#include "game/missions/TimeController_389.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/media/media.h"
#include "game/missions/GameDialogs_389.h"
#include "game/missions/GlobalScripts.h"
#include "game/missions/lookup.h"

namespace game {

using missions::component_on;

// The countdown starts on the first enable only: enabling it again changes nothing.
void TimeController_389::on_enable() {
    if (started_) return;
    started_ = true;
    // The music source; a camera without one still counts down.
    if (auto* music = get_component<engine::AudioSource>()) music->loop = true;
    timeToCompleteLevel = static_cast<float>(limit_for(GlobalScripts::CurrLevelIndex));
    // Both flags are static and outlive the scene. A success dialog leaves isGamePaused true,
    // which would hold the next countdown still.
    isTimeOver = false;
    isGamePaused = false;
}

void TimeController_389::update() {
    // Read before the subtraction, so the text shows the time at the start of the frame: 125.7
    // gives 2 minutes and 5 seconds, "02:05".
    const float t = timeToCompleteLevel;
    const int32_t seconds = engine::saturate_int(t) % 60;
    const int32_t minutes = engine::saturate_int(std::fabs(t) / 60);
    if (t >= 0 && !isGamePaused) timeToCompleteLevel -= engine::time::delta();
    // isTimeOver keeps the dialog from opening again on later frames, when the time is still below
    // zero.
    if (timeToCompleteLevel < 0 && !isTimeOver) {
        component_on<GameDialogs_389>(missions::main_camera()).Dia_TimesUp();
        isTimeOver = true;
    }
    timeTM->text = "0" + std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

void TimeController_389::Pasue() {
    component_on<GameDialogs_389>(game_object()).Dia_Paused(true);
    isGamePaused = true;
    buttonPaused->set_active(false);
    GameControls->set_active(false);
    engine::GameObject* cam = engine::find("Main Camera");
    if (!cam) throw engine::MissingReferenceError("no scene object named \"Main Camera\"");
    component_on<GameDialogs_389>(*cam).ClearUI();
    // The only optional reference here.
    if (zoomSprite) zoomSprite->set_active(false);
    engine::time::set_time_scale(0);
}

int32_t TimeController_389::limit_for(int32_t level) const {
    // Checked before the cast below, which would turn -1 into a huge index and pick the last
    // limit. Levels past the end of the table do use that last limit.
    if (level < 0) throw std::out_of_range("level index " + std::to_string(level) + " has no time limit");
    return timeToCompleteLevels[std::min<size_t>(static_cast<size_t>(level), timeToCompleteLevels.size() - 1)];
}

RS_REFLECT(TimeController_389) {
    r.field("timeTM", &TimeController_389::timeTM);
    r.property("timeToCompleteLevels", &TimeController_389::time_limits);
    r.field("timeToCompleteLevel", &TimeController_389::timeToCompleteLevel);
    r.field("buttonPaused", &TimeController_389::buttonPaused);
    r.field("GameControls", &TimeController_389::GameControls);
    r.field("zoomSprite", &TimeController_389::zoomSprite);
    r.static_field("isGamePaused", [] { return &TimeController_389::isGamePaused; });
    r.static_field("isTimeOver", [] { return &TimeController_389::isTimeOver; });
    r.op("Pasue", &TimeController_389::Pasue);
}

}  // namespace game

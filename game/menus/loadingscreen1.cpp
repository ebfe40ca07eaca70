#include "game/menus/loadingscreen1.h"

#include <algorithm>

namespace game {

void loadingscreen1::start() {
    StartCountdown(10);
    coolingDown = true;
    loadingBar->fill_amount = 0;
}

// A step per frame, not per second: the bar's end value depends on the frame rate.
void loadingscreen1::update() {
    if (coolingDown) loadingBar->fill_amount = std::clamp(loadingBar->fill_amount + 0.01f, 0.f, 1.f);
}

void loadingscreen1::StartCountdown(float) { start_routine(countdown(), "countdown"); }

// Real time, so a paused game (time scale 0) still finishes loading.
engine::Routine loadingscreen1::countdown() {
    currCountdownValue = 5;
    while (currCountdownValue > 2) {
        engine::log::debug("Countdown: " + engine::to_text(currCountdownValue));
        co_await engine::wait_real_seconds(0.5f);
        currCountdownValue -= 1;
    }
    if (game_object().name != "MainLoading") game_object().set_active(false);
    coolingDown = false;
    co_await engine::next_frame();
}

RS_REFLECT(loadingscreen1) {
    r.field("loadingBar", &loadingscreen1::loadingBar);
    r.field("currCountdownValue", &loadingscreen1::currCountdownValue);
    r.field("coolingDown", &loadingscreen1::coolingDown);
    r.op("StartCountdown", &loadingscreen1::StartCountdown);
}

}  // namespace game

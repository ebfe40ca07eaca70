// A loading overlay: its bar fills by 0.01 a frame for 1.5 s of real time, then the overlay hides
// itself, unless it is the scene's main loading screen ("MainLoading"), which stays with its bar frozen.
#pragma once

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class loadingscreen1 : public engine::Behaviour {
public:
    engine::Ref<engine::Image> loadingBar;
    float currCountdownValue = 0;  // countdown steps left; the countdown starts at 5
    bool coolingDown = false;      // the bar is filling

    void start() override;
    void update() override;

    // Starts the countdown; the argument has no effect.
    void StartCountdown(float countdownValue);

private:
    engine::Routine countdown();
};

}  // namespace game

// The mission countdown on the gameplay scene's "Main Camera": minutes and seconds left, time's up
// raised once, and the pause button. The countdown starts when the behaviour is first enabled.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class TimeController_389 : public engine::Behaviour {
public:
    engine::Ref<engine::Text> timeTM;
    // Seconds per level index; fixed, not settable from a scene.
    std::array<int32_t, 13> timeToCompleteLevels{400, 400, 350, 300, 300, 300, 300,
                                                 300, 300, 300, 200, 200, 20};
    float timeToCompleteLevel = 0;  // seconds remaining
    engine::Ref<engine::GameObject> buttonPaused;
    engine::Ref<engine::GameObject> GameControls;
    engine::Ref<engine::GameObject> zoomSprite;  // may be empty
    // Game-wide: while true the countdown does not run. Kept across scene loads.
    static inline thread_local bool isGamePaused = false;
    // Time's up has been raised for the running countdown.
    static inline thread_local bool isTimeOver = false;

    void on_enable() override;
    void update() override;

    void Pasue();

    // The limit for a level index; indexes past the table take its last entry.
    int32_t limit_for(int32_t level) const;
    std::vector<int32_t> time_limits() const { return {timeToCompleteLevels.begin(), timeToCompleteLevels.end()}; }

private:
    bool started_ = false;
};

}  // namespace game

// The rewarded videos of the reward scene, asked of the SDK directly, and the step the ad
// facade's completion handler runs: the exchange and free-turn buttons become pressable while
// their panels are open.
#pragma once

#include <cstdint>

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class RewardedVideo : public engine::Behaviour {
public:
    engine::Ref<engine::Button> ExchnageCoinsButton;
    engine::Ref<engine::Button> FreeTurnButton;
    static inline thread_local int32_t RewardNo = 0;  // placement of the video last shown (0 or 1)

    void on_enable() override;

    void OnShowRewardedVideo();
    void onRewardedVideoAdShown();
    void onRewardedVideoAdCompleted();

    // Run by the facade after a rewarded video was watched to the end. Grants nothing itself.
    static void CompletionStep();
};

}  // namespace game

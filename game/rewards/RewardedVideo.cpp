/*
 * Loads and shows rewarded videos from two placements, preferring placement 1 with 0 as the
 * fallback, and unlocks the buttons that a finished video earns. RewardNo records the placement
 * used, and MiniGameController::ResetGame reads it to reload that one.
 */
#include "game/rewards/RewardedVideo.h"

#include "engine/sdk/sdk.h"
#include "game/rewards/ExchangeCoins.h"
#include "game/rewards/GetFreeTurn.h"

namespace game {

void RewardedVideo::on_enable() {
    RewardNo = 0;
    engine::sdk::ads().load_rewarded(1);
}

// Requests what is lacking, then asks again what is ready. If 1 is ready and 0 is not, 0 is
// loaded, 1 is shown and RewardNo ends as 1. If neither is ready, nothing is shown.
void RewardedVideo::OnShowRewardedVideo() {
    auto& ads = engine::sdk::ads();
    if (!ads.is_rewarded_available(1)) {
        ads.load_rewarded(1);
    } else if (!ads.is_rewarded_available(0)) {
        ads.load_rewarded(0);
        RewardNo = 0;
    }
    if (ads.is_rewarded_available(1)) {
        ads.show_rewarded(1);
        RewardNo = 1;
    } else if (ads.is_rewarded_available(0)) {
        ads.show_rewarded(0);
        RewardNo = 0;
    }
}

void RewardedVideo::onRewardedVideoAdShown() { engine::log::debug("Native Callabcks onRewardedVideoAdShown"); }

void RewardedVideo::onRewardedVideoAdCompleted() {
    engine::log::debug("Native Callabcks onRewardedVideoAdCompleted");
}

// Static, so the caller needs no instance; without an active one it does nothing. The two panel
// flags are tested separately, so both buttons unlock if both panels are open.
void RewardedVideo::CompletionStep() {
    if (auto* video = engine::find_object_of_type<RewardedVideo>(); video && ExchangeCoins::IsExchangeCoins) {
        video->ExchnageCoinsButton->interactable = true;
        engine::log::debug("Native Callabcks onRewardedVideoAdCompleted ExchnageCoinsButton Active");
    }
    if (auto* video = engine::find_object_of_type<RewardedVideo>(); video && GetFreeTurn::IsGetFreeTurn) {
        video->FreeTurnButton->interactable = true;
        engine::log::debug("Native Callabcks onRewardedVideoAdCompleted FreeTurnButton Active");
    }
}

RS_REFLECT(RewardedVideo) {
    r.field("ExchnageCoinsButton", &RewardedVideo::ExchnageCoinsButton);
    r.field("FreeTurnButton", &RewardedVideo::FreeTurnButton);
    r.static_field("RewardNo", [] { return &RewardedVideo::RewardNo; });
    r.op("OnShowRewardedVideo", &RewardedVideo::OnShowRewardedVideo);
    r.op("onRewardedVideoAdShown", &RewardedVideo::onRewardedVideoAdShown);
    r.op("onRewardedVideoAdCompleted", &RewardedVideo::onRewardedVideoAdCompleted);
    r.static_op("CompletionStep", &RewardedVideo::CompletionStep);
}

}  // namespace game

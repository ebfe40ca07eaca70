#include "game/rewards/facade.h"

#include "game/rewards/RewardedVideo.h"
#include "services/ads/ZelvaneAds.h"

namespace game::rewards {

void show_interstitial() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowInterstitial();
}

void show_big_banner_top_left() {
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->ShowBigBannerTopLeft();
}

namespace {
// The facade's rewarded-video completion handler runs this after its own line.
[[maybe_unused]] const bool kCompletionRegistered =
    ZelvaneAds::register_rewarded_completion(&RewardedVideo::CompletionStep);
}  // namespace

}  // namespace game::rewards

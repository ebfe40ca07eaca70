// The facade's accessor and the hooks scenarios cannot reach: the reward module's completion
// step, the detached facade and the unguarded availability question.
#include <stdexcept>

#include "services/ads/ZelvaneAds.h"
#include "tests/ads/fixture.h"

namespace {

using engine::JournalKind;
using game::ZelvaneAds;

using Facade = adstest::AdScenes;

// Records what the journal held when the completion step ran.
int g_steps = 0;
size_t g_lines_at_step = 0;
void counting_step() {
    ++g_steps;
    g_lines_at_step = rs_test::journal_count(JournalKind::Log, "Native Callabcks onRewardedVideoAdCompleted");
}

TEST_F(Facade, RewardedCompletionRunsTheRegisteredStepAfterItsLine) {
    ZelvaneAds::RewardedCompletion before = ZelvaneAds::rewarded_completion();
    ASSERT_TRUE(ZelvaneAds::register_rewarded_completion(&counting_step));
    g_steps = 0;
    load("AdsScene");

    engine::sdk::simulated_ads().raise("onRewardedVideoAdShown");
    EXPECT_EQ(g_steps, 0);
    engine::sdk::simulated_ads().raise("onRewardedVideoAdCompleted");
    EXPECT_EQ(g_steps, 1);
    EXPECT_EQ(g_lines_at_step, 1u);
    // The public handler of the same name is a line only.
    comp<ZelvaneAds>("Ads").onRewardedVideoCompleted();
    EXPECT_EQ(g_steps, 1);

    ZelvaneAds::register_rewarded_completion(before);
}

TEST_F(Facade, InstanceFindsTheFirstActiveFacadeWhenNoneIsRegistered) {
    load("AdsScene");
    ZelvaneAds& ads = comp<ZelvaneAds>("Ads");
    EXPECT_EQ(ZelvaneAds::Instance(), &ads);

    ZelvaneAds::_instance = nullptr;
    EXPECT_EQ(ZelvaneAds::Instance(), &ads);
    EXPECT_EQ(ZelvaneAds::_instance.get(), &ads);

    // An inactive facade is not found, and none is made up in its place.
    ads.game_object().set_active(false);
    ZelvaneAds::_instance = nullptr;
    EXPECT_EQ(ZelvaneAds::Instance(), nullptr);
}

TEST_F(Facade, AvailabilityErrorsReachTheCaller) {
    load("AdsScene");
    ZelvaneAds& ads = comp<ZelvaneAds>("Ads");
    engine::sdk::simulated_ads().set_fail(true);
    EXPECT_THROW(ads.IsRewardedVideoAvailable(), std::runtime_error);
    EXPECT_EQ(rs_test::journal_count(JournalKind::Log, "IsRewardedVideoAvailable"), 1u);
    EXPECT_EQ(rs_test::journal_texts(JournalKind::Error).size(), 0u);
    // Its guarded neighbours absorb the same failure.
    EXPECT_NO_THROW(ads.LoadRewardedVideo());
    EXPECT_EQ(rs_test::journal_texts(JournalKind::Error).size(), 1u);
}

TEST(FacadeWithoutEngine, AFailedLookUpAnswersOneDetachedFacade) {
    engine::Registry::get().reset_statics();
    engine::journal().clear();
    ZelvaneAds* first = ZelvaneAds::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rs_test::journal_count(JournalKind::Log, "no engine is running"), 1u);
    // Kept: the next call neither looks up again nor makes another.
    EXPECT_EQ(ZelvaneAds::Instance(), first);
    EXPECT_EQ(rs_test::journal_texts(JournalKind::Log).size(), 1u);
    engine::Registry::get().reset_statics();
}

}  // namespace

namespace {

// A facade whose object survives scene loads (as the SDK's receiver does) serves the next scene:
// that scene's own facade removes itself, and the survivor follows the new build index.
TEST_F(Facade, ASurvivingFacadeServesTheNextSceneAndItsDuplicateGoes) {
    load("AdsScene");
    ZelvaneAds& kept = comp<ZelvaneAds>("Ads");
    e().dont_destroy_on_load(kept.game_object());
    load("AdsOther");

    EXPECT_EQ(ZelvaneAds::Instance(), &kept);
    int facades = 0;
    e().for_each_object(
        [&](engine::GameObject& go) { facades += go.get_component<ZelvaneAds>() != nullptr; });
    EXPECT_EQ(facades, 1);
    EXPECT_EQ(rs_test::journal_count(JournalKind::Log, "ZelvaneAds: initialising the ad SDK"), 1u);

    kept.ShowSmartBanner();
    EXPECT_EQ(kept.SceneIndex, 3);
    EXPECT_EQ(engine::sdk::simulated_ads().banner(), 3);
    size_t from = engine::journal().size();
    engine::sdk::simulated_ads().raise("onVideoAdShown");
    EXPECT_EQ(rs_test::journal_count(JournalKind::Log, "Native Callabcks onVideoAdShown", from), 1u);
}

}  // namespace

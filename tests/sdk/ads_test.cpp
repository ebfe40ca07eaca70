/*
 * Drives the simulated ad SDK against a fake main thread and checks what can be seen from outside:
 * journal lines, what is on screen, and events reaching subscribers. In deterministic mode the
 * test itself sets readiness and raises events; otherwise loads and videos take time, which passes
 * only when the test calls main.frame. Initialisation is remembered in a process object that
 * several SDK objects can share, while handlers and screen state belong to one SDK object and go
 * with its reset.
 */
#include "engine/sdk/ads.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/platform/test_support.h"

using engine::JournalKind;
using engine::sdk::AdSdkProcess;
using engine::sdk::SimulatedAdSdk;

namespace {

// Each test gets its own process-wide state so that "the first call of the process" is testable.
struct AdsFixture : ::testing::Test {
    // Lives in the fixture while SDK objects are locals of the test body, so it outlives them and
    // carries initialisation from one to the next.
    AdSdkProcess process;
    rs_test::FakeMain main;
    // The journal is shared and not cleared here, so entries already in it are skipped by
    // position.
    size_t mark = engine::journal().size();

    // A load takes 1 second and a video 5; the frame steps in the tests are chosen to land just
    // before and just after these limits.
    SimulatedAdSdk make(bool deterministic) {
        return SimulatedAdSdk({.deterministic = deterministic,
                               .package_id = [] { return std::string("com.example.game"); },
                               .post = main.post(),
                               .load_seconds = 1.0,
                               .video_seconds = 5.0,
                               .process = &process});
    }
    std::vector<std::string> calls() const { return rs_test::journal_texts(JournalKind::AdCall, mark); }
};

}  // namespace

TEST_F(AdsFixture, EveryCallIsJournalledOneLineEach) {
    auto ads = make(true);
    ads.initialise(true);
    ads.load_rewarded(3);
    EXPECT_FALSE(ads.is_rewarded_available(3));
    ads.show_rewarded(3);
    ads.hide_banner();
    ads.show_banner(3);
    ads.show_interstitial(3);
    // The object comes first and the ad number second. The journal text keeps only the 3, so the
    // 77 has to be checked through the entry's object field.
    ads.show_native(77, 3);
    ads.hide_native(3);
    ads.show_icon(78, 3);
    ads.hide_icon(78, 3);
    EXPECT_EQ(ads.rate_us_url(), "market://details?id=com.example.game");
    EXPECT_EQ(ads.more_apps_url(), "market://dev?id=roboshift");
    ads.initialise(false);
    // Comparing the whole list also fixes the order and rules out extra lines; queries and URL
    // getters count as calls too.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "initialise True", "load_rewarded 3", "is_rewarded_available 3", "show_rewarded 3",
                  "hide_banner", "show_banner 3", "show_interstitial 3", "show_native 3", "hide_native 3",
                  "show_icon 3", "hide_icon 3", "rate_us_url", "more_apps_url", "initialise False"}));
    // The object a native or icon ad is drawn into is kept with the entry.
    for (const auto& e : engine::journal().since(mark))
        if (e.text == "show_native 3") {
            EXPECT_EQ(e.object, 77u);
        }
}

TEST_F(AdsFixture, AtMostOneBannerIsShown) {
    auto ads = make(true);
    EXPECT_EQ(ads.banner(), std::nullopt);
    ads.show_banner(4);
    EXPECT_EQ(ads.banner(), 4);
    ads.show_banner(1);  // a big banner replaces the smart one
    EXPECT_EQ(ads.banner(), 1);
    ads.hide_banner();
    EXPECT_EQ(ads.banner(), std::nullopt);
    // Hiding with no banner up is allowed and leaves the state empty.
    ads.hide_banner();
    EXPECT_EQ(ads.banner(), std::nullopt);

    // Icons are looked up by object and native ads by number, so both can use number 2 at once:
    // icon_shown takes 5, while native_object(2) gives back 6.
    ads.show_icon(5, 2);
    ads.show_native(6, 2);
    EXPECT_TRUE(ads.icon_shown(5));
    EXPECT_EQ(ads.native_object(2), 6u);
    ads.hide_icon(5, 2);
    ads.hide_native(2);
    EXPECT_FALSE(ads.icon_shown(5));
    EXPECT_EQ(ads.native_object(2), std::nullopt);
}

TEST_F(AdsFixture, InitialiseActsOnlyOnTheFirstCallOfTheProcess) {
    {
        auto first = make(false);
        int inits = 0;
        first.subscribe("onMediationInitialization", [&](const std::string&) { ++inits; });
        first.initialise(false);
        first.initialise(true);
        main.frame();
        EXPECT_EQ(inits, 1);
    }
    // A later SDK object (next scenario, next scene) in the same process: still ignored.
    auto later = make(false);
    int inits = 0;
    later.subscribe("onMediationInitialization", [&](const std::string&) { ++inits; });
    later.initialise(true);
    later.reset();  // drops handlers and screen state, not the process's initialisation
    // The reset dropped the earlier handler. Without this new one, a count of zero would not show
    // that initialise was ignored.
    later.subscribe("onMediationInitialization", [&](const std::string&) { ++inits; });
    later.initialise(true);
    main.frame();
    EXPECT_EQ(inits, 0);
    EXPECT_TRUE(process.initialised);
    EXPECT_FALSE(process.consent) << "the first consent given is the one kept";
    EXPECT_EQ(calls().size(), 4u) << "every call is journalled, acting or not";

    process.reset();  // a new start of the application
    // The same SDK object acts again once the process state is cleared, so the "already
    // initialised" mark is not kept in the object. A count of 1 also shows that the handler from
    // before the reset is gone, as two handlers would give 2.
    later.initialise(true);
    main.frame();
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(process.consent);
}

TEST_F(AdsFixture, DeterministicRewardedVideosAreReadyOnlyWhereTold) {
    auto ads = make(true);
    std::vector<std::string> events;
    // Subscribing to every known event lets the empty list below mean that nothing at all was
    // raised.
    for (auto name : engine::sdk::kAdEvents)
        ads.subscribe(name, [&events, n = std::string(name)](const std::string&) { events.push_back(n); });
    ads.load_rewarded(1);
    // Ten seconds is well past the 1 second load time, so a timed load would have finished by now.
    main.frame(10);
    EXPECT_FALSE(ads.is_rewarded_available(1));
    ads.set_rewarded_ready(1, true);
    EXPECT_TRUE(ads.is_rewarded_available(1));
    EXPECT_FALSE(ads.is_rewarded_available(0));
    ads.show_rewarded(1);
    main.frame(10);
    EXPECT_TRUE(ads.is_rewarded_available(1)) << "only the scenario changes readiness";
    EXPECT_TRUE(events.empty()) << "no event unless the scenario raises it";
    EXPECT_EQ(main.pending(), 0u);

    // Delivery is immediate: the handler has run before the next line, with no frame in between.
    ads.raise("onRewardedVideoAdCompleted", "");
    EXPECT_EQ(events, std::vector<std::string>{"onRewardedVideoAdCompleted"});
    ads.set_rewarded_ready(1, false);
    EXPECT_FALSE(ads.is_rewarded_available(1));
}

TEST_F(AdsFixture, ShownVideoReportsShownThenCompletedOnTheMainThreadAfterItsTime) {
    auto ads = make(false);
    std::vector<std::pair<std::string, std::thread::id>> events;
    for (auto name : {"onRewardedVideoAdShown", "onRewardedVideoAdCompleted"})
        ads.subscribe(name, [&events, n = std::string(name)](const std::string&) {
            events.emplace_back(n, std::this_thread::get_id());
        });

    ads.show_rewarded(2);  // nothing loaded: nothing plays
    ads.load_rewarded(2);
    main.frame(0.5);
    EXPECT_FALSE(ads.is_rewarded_available(2));
    // 0.5 + 0.6 = 1.1 seconds, just past the load time.
    main.frame(0.6);
    EXPECT_TRUE(ads.is_rewarded_available(2));

    ads.show_rewarded(2);
    EXPECT_TRUE(ads.rewarded_playing());
    EXPECT_FALSE(ads.is_rewarded_available(2)) << "a shown video is used up";
    main.frame(4.9);
    // Only 4.9 of the video's 5 seconds have passed. This also covers the early show with nothing
    // loaded: 6.0 seconds have gone by since then, so its events would have arrived.
    EXPECT_TRUE(events.empty());
    // They come through the main-thread queue: they run on whichever thread runs the frame.
    std::thread::id frame_thread;
    // The join comes before events and frame_thread are read, so they need no lock. The 0.2 step
    // brings the video to 5.1 seconds, and both events arrive in that one frame.
    std::thread([&] {
        frame_thread = std::this_thread::get_id();
        main.frame(0.2);
    }).join();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "onRewardedVideoAdShown");
    EXPECT_EQ(events[1].first, "onRewardedVideoAdCompleted");
    EXPECT_EQ(events[0].second, frame_thread);
    EXPECT_EQ(events[1].second, frame_thread);
    EXPECT_FALSE(ads.rewarded_playing());
}

TEST_F(AdsFixture, PendingEventsAreDroppedByReset) {
    auto ads = make(false);
    int completed = 0;
    ads.load_rewarded(0);
    main.frame(1.5);
    ads.show_rewarded(0);
    ads.reset();
    // Subscribed after the reset, which drops handlers; otherwise the zero could come from a lost
    // handler instead of a dropped event.
    ads.subscribe("onRewardedVideoAdCompleted", [&](const std::string&) { ++completed; });
    main.frame(10);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(ads.is_rewarded_available(0));
}

TEST_F(AdsFixture, FailureModeMakesEveryCallThrowNamingIt) {
    auto ads = make(true);
    // Puts a banner up first, so that a failing show_banner(1) or hide_banner that still took
    // effect would be noticed.
    ads.show_banner(2);
    ads.set_fail(true);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"initialise", [&] { ads.initialise(true); }},
        {"show_banner", [&] { ads.show_banner(1); }},
        {"hide_banner", [&] { ads.hide_banner(); }},
        {"show_interstitial", [&] { ads.show_interstitial(1); }},
        {"show_native", [&] { ads.show_native(1, 1); }},
        {"hide_native", [&] { ads.hide_native(1); }},
        {"show_icon", [&] { ads.show_icon(1, 1); }},
        {"hide_icon", [&] { ads.hide_icon(1, 1); }},
        {"load_rewarded", [&] { ads.load_rewarded(1); }},
        {"is_rewarded_available", [&] { ads.is_rewarded_available(1); }},
        {"show_rewarded", [&] { ads.show_rewarded(1); }},
        {"rate_us_url", [&] { ads.rate_us_url(); }},
        {"more_apps_url", [&] { ads.more_apps_url(); }},
    };
    size_t before = calls().size();
    for (const auto& [name, call] : cases) {
        try {
            call();
            // Records the failure without leaving the loop, so the remaining calls are still
            // tried.
            ADD_FAILURE() << name << " did not fail";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("simulated ad SDK failure in ") + name);
        }
    }
    EXPECT_EQ(calls().size(), before) << "failed calls are not recorded";
    EXPECT_EQ(ads.banner(), 2) << "and change nothing";
    EXPECT_FALSE(process.initialised);
    ads.set_fail(false);
    EXPECT_NO_THROW(ads.hide_banner());
}

TEST_F(AdsFixture, EventsReachEveryHandlerOfTheirName) {
    auto ads = make(true);
    std::vector<std::string> got;
    auto a = ads.subscribe("onNativeAdLoaded", [&](const std::string& arg) { got.push_back("a:" + arg); });
    ads.subscribe("onNativeAdLoaded", [&](const std::string&) { throw std::runtime_error("handler broke"); });
    ads.subscribe("onNativeAdLoaded", [&](const std::string& arg) {
        got.push_back("c:" + arg);
        // Removes a handler while its event is being delivered. In the first raise a has already
        // run; in the second it is gone, and unsubscribing it again must do no harm.
        ads.unsubscribe(a);
    });
    ads.subscribe("onInterstitialAdShown", [&](const std::string&) { got.push_back("other"); });

    ads.raise("onNativeAdLoaded", "network");
    ads.raise("onNativeAdLoaded", "again");
    EXPECT_EQ(got, (std::vector<std::string>{"a:network", "c:network", "c:again"}));
    // The throwing handler runs once per raise, giving two errors, and c still runs after it both
    // times.
    EXPECT_EQ(rs_test::journal_texts(JournalKind::Error, mark).size(), 2u);
    // Differs from the real onRewardedVideoAdCompleted only by the missing "Ad": a near miss must
    // throw, not pass silently with no handler called.
    EXPECT_THROW(ads.raise("onRewardedVideoCompleted"), std::invalid_argument);  // no SDK event of that name
    EXPECT_THROW(ads.subscribe("onSomething", [](const std::string&) {}), std::invalid_argument);
}

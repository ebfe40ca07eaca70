// The platform services as the running engine provides them, and the `prefs` command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "engine/sdk/sdk.h"
#include "tests/platform/test_support.h"

namespace fs = std::filesystem;

namespace {

// All three folders lie inside the given TempDir, so two engines built from the same `tmp` open
// the same prefs.sqlite; the first test relies on this to find Tank1 again. Only the paths are set
// here, the folders are not created. The platform and package id are the values that is_android()
// and rate_us_url() are checked against.
engine::EngineConfig config(const rs_test::TempDir& tmp, bool deterministic = true) {
    engine::EngineConfig c;
    c.data_dir = (tmp / "data").string();
    c.assets_dir = (tmp / "assets").string();
    c.scenes_dir = (tmp / "scenes").string();
    c.platform = "android";
    c.package_id = "com.example.game";
    c.deterministic = deterministic;
    return c;
}

}  // namespace

TEST(PlatformServices, EachEngineHasItsOwnMadeFromItsConfiguration) {
    rs_test::TempDir tmp;
    rs_test::write_file(tmp / "assets" / "UserContent.txt", "text");
    {
        // The inner scope destroys this engine before the checks that follow it, which need a
        // moment with no engine alive.
        engine::Engine e(config(tmp));
        EXPECT_TRUE(engine::platform::app().is_android());
        EXPECT_EQ(engine::platform::app().streaming_assets_path(), (tmp / "assets").string());
        EXPECT_EQ(engine::sdk::ads().rate_us_url(), "market://details?id=com.example.game");
        engine::platform::prefs().set_int("Tank1", 3);
        EXPECT_TRUE(fs::exists(tmp / "data" / "prefs.sqlite"));

        // A load answers in the next frame, through the engine's main-thread queue.
        auto r = engine::platform::urls().load(engine::platform::app().streaming_assets_path() +
                                               "/UserContent.txt");
        EXPECT_FALSE(r.done());
        e.frame(1.0 / 60);
        ASSERT_TRUE(r.done());
        EXPECT_EQ(r.text(), "text");

        auto mail = engine::platform::plugins().find_class("com.tyr.emailcompose.EmailActivity");
        EXPECT_NO_THROW(mail.call_static_object("instance"));

        // Quit and banner leave state behind for reset_services() to wipe. The engine is still
        // alive, so the accessors below must answer with fresh services instead of throwing.
        engine::platform::app().quit();
        engine::sdk::simulated_ads().show_banner(2);
        engine::platform::reset_services();
        EXPECT_FALSE(engine::platform::app().quit_requested());
        EXPECT_EQ(engine::sdk::simulated_ads().banner(), std::nullopt);
    }
    // With its engine gone, an accessor throws logic_error and does not hand out a service that no
    // longer exists.
    EXPECT_THROW(engine::platform::prefs(), std::logic_error);
    EXPECT_THROW(engine::sdk::ads(), std::logic_error);
    // The first engine's services are gone, so the 3 can only come from the file in the shared
    // data folder.
    engine::Engine again(config(tmp));
    EXPECT_EQ(engine::platform::prefs().get_int("Tank1"), 3);
}

TEST(PlatformServices, AnEngineWithoutADataFolderGetsAPrivateOne) {
    fs::path used;
    {
        engine::Engine e(engine::EngineConfig{});
        // The path is copied out because the folder has to be looked up again after the engine is
        // destroyed.
        used = engine::platform::app().data_path();
        engine::platform::prefs().set_int("x", 1);
        EXPECT_TRUE(fs::exists(used / "prefs.sqlite"));
    }
    EXPECT_FALSE(fs::exists(used)) << "removed with its engine";
}

TEST(PlatformServices, AnUnwritableDataFolderStopsTheStart) {
    rs_test::TempDir tmp;
    // A regular file stands where a parent folder is needed, so creating file/data fails whatever
    // rights the user has.
    rs_test::write_file(tmp / "file", "x");
    auto c = config(tmp);
    c.data_dir = (tmp / "file" / "data").string();
    // In a child process, so that this one's engine state is untouched by the failed start.
    EXPECT_EXIT(
        {
            try {
                engine::Engine e(c);
            } catch (const std::runtime_error& err) {
                // EXPECT_EXIT compares the exit code and searches stderr, so the exception is
                // turned into both. A start that succeeds exits with 0 and fails the test.
                std::fprintf(stderr, "%s\n", err.what());
                std::exit(3);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "cannot create the data folder");
}

TEST(PlatformServices, RewardedVideoEventsArriveInALaterFrameWhenNotDeterministic) {
    rs_test::TempDir tmp;
    engine::Engine e(config(tmp, false));
    auto& ads = engine::sdk::simulated_ads();
    std::vector<std::string> events;
    ads.subscribe("onRewardedVideoAdCompleted", [&](const std::string&) { events.push_back("completed"); });
    ads.set_rewarded_ready(3, true);
    ads.show_rewarded(3);
    // Nothing may arrive in the first 4.0 simulated seconds, and the event must be there by 5.1,
    // so the delay lies between those two.
    e.run_for(4.0);
    EXPECT_TRUE(events.empty());
    e.run_for(1.1);
    EXPECT_EQ(events, std::vector<std::string>{"completed"});
}

// `roboshift prefs`, run as a program on the same file the store reads.
TEST(PrefsCommand, SetsGetsListsAndDeletes) {
    fs::path exe = fs::path(RS_BINARY_DIR) / "roboshift";
    if (!fs::exists(exe)) GTEST_SKIP() << "roboshift is not built";
    rs_test::TempDir tmp;
    const std::string data = (tmp / "data").string();
    // The arguments go to the shell as written, so a value with a space needs its own quotes, as
    // 'my game/' has. Each run overwrites the out file, so out() shows the last command only. A
    // status that is not a normal exit becomes -1.
    auto run = [&](const std::string& args) {
        std::string cmd = exe.string() + " prefs " + args + " --data '" + data + "' >'" +
                          (tmp / "out").string() + "' 2>'" + (tmp / "err").string() + "'";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto out = [&] {
        std::ifstream f(tmp / "out");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };

    EXPECT_EQ(run("set LevelOpen int 2"), 0);
    EXPECT_EQ(run("set Speed float 65.7"), 0);
    EXPECT_EQ(run("set GameId string 'my game/'"), 0);
    EXPECT_EQ(run("set Tank1 int -5"), 0);
    EXPECT_EQ(run("list"), 0);
    // Entries come sorted by key, not in the order they were set: GameId was third. The list puts
    // strings in quotes, while get prints the bare value.
    EXPECT_EQ(out(), "GameId string \"my game/\"\nLevelOpen int 2\nSpeed float 65.7\nTank1 int -5\n");
    EXPECT_EQ(run("get GameId"), 0);
    EXPECT_EQ(out(), "my game/\n");
    // Exit code 1 means the key is absent; 2 means the value does not fit the type, as 1.5 is no
    // int and 99999999999 is beyond int32.
    EXPECT_EQ(run("get Absent"), 1);
    EXPECT_EQ(run("set LevelOpen int 1.5"), 2);
    EXPECT_EQ(run("set LevelOpen int 99999999999"), 2);
    EXPECT_EQ(run("delete Speed"), 0);

    engine::platform::SettingsStore store(data);
    // Still 2, so neither rejected set touched the stored value.
    EXPECT_EQ(store.get_int("LevelOpen"), 2);
    EXPECT_FALSE(store.has("Speed"));
    store.set_string("FromGame", "x");
    // The store stays open here while another process reads the value it has just set.
    EXPECT_EQ(run("get FromGame"), 0);
    EXPECT_EQ(out(), "x\n");
}

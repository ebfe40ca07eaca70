/*
 * Checks how the application object, the data folder rule and the plugin bridge behave on desktop
 * and on Android. The journal is reached through a free function and may already hold entries, so
 * a test notes its size first and compares only what came after. Environment variables are swapped
 * for one scope and then put back. The bridge asks a callback for the platform at each use, so
 * flipping one captured flag changes the outcome even for handles already obtained.
 */
#include "engine/platform/application.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/platform.h"
#include "engine/platform/plugins.h"
#include "tests/platform/test_support.h"

using engine::JournalKind;
using engine::platform::Application;
using engine::platform::PluginBridge;

namespace {

Application make_app(const char* platform = "desktop") {
    return Application({"com.example.game", platform, "/opt/game/assets/", "/tmp/data"});
}

// Sets an environment variable for one scope.
class EnvVar {
  public:
    // Copies the old value before changing it, because the pointer from getenv may stop being
    // valid once setenv or unsetenv runs. A null value means the variable is absent for the scope,
    // which differs from being set to an empty string.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    // Empty when the variable was not set at all, so the destructor removes it rather than leaving
    // an empty one behind.
    std::optional<std::string> old_;
};

}  // namespace

TEST(Application, FactsAndPlatform) {
    Application app = make_app();
    EXPECT_EQ(app.package_id(), "com.example.game");
    EXPECT_EQ(app.streaming_assets_path(), "/opt/game/assets");
    EXPECT_FALSE(app.is_android());
    EXPECT_EQ(app.platform_name(), "Desktop");
    app.set_platform("android");
    EXPECT_TRUE(app.is_android());
    EXPECT_EQ(app.platform_name(), "Android");
    // An unknown name throws and leaves the earlier choice standing, so the app is still Android
    // on the next line. Names are matched by exact case: "android" is accepted, "Android" is not.
    EXPECT_THROW(app.set_platform("ios"), std::invalid_argument);
    EXPECT_TRUE(app.is_android());
    EXPECT_THROW(make_app("Android"), std::invalid_argument);
}

TEST(Application, OpenUrlIsJournalledAndFailsOnlyInFailureMode) {
    Application app = make_app();
    std::vector<std::string> opened;
    app.set_opener([&](const std::string& url) { opened.push_back(url); });
    size_t mark = engine::journal().size();

    app.open_url("market://details?id=com.example.game");
    app.set_url_fail(true);
    try {
        app.open_url("https://example.invalid/privacy");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("https://example.invalid/privacy"), std::string::npos);
    }
    app.set_url_fail(false);
    app.set_opener([](const std::string&) { throw std::runtime_error("no desktop"); });
    app.open_url("https://example.invalid/ok");  // an opener's failure is logged, not raised

    // Of the three calls, two leave a Url entry: the one refused in failure mode leaves none,
    // while the one whose opener threw is still recorded and accounts for the single Error entry.
    EXPECT_EQ(
        rs_test::journal_texts(JournalKind::Url, mark),
        (std::vector<std::string>{"market://details?id=com.example.game", "https://example.invalid/ok"}));
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.example.game"});
    EXPECT_EQ(rs_test::journal_texts(JournalKind::Error, mark).size(), 1u);
}

TEST(Application, QuitAndReset) {
    Application app = make_app();
    EXPECT_FALSE(app.quit_requested());
    app.quit();
    EXPECT_TRUE(app.quit_requested());
    app.set_url_fail(true);
    app.set_package_id("other");
    // Reset must also clear the failure mode set above, or the final open_url would throw.
    app.reset("com.example.game", "android");
    EXPECT_FALSE(app.quit_requested());
    EXPECT_EQ(app.package_id(), "com.example.game");
    EXPECT_TRUE(app.is_android());
    EXPECT_NO_THROW(app.open_url("x"));
}

TEST(Application, DesktopOpenerTakesOnlyWebAddresses) {
    // Refused before anything is started.
    for (const char* url :
         {"market://details?id=x", "file:///etc/passwd", "-h", "https://a b", "javascript:x", ""})
        EXPECT_FALSE(engine::platform::open_with_desktop(url)) << url;
}

TEST(DefaultDataDir, FollowsXdgThenHome) {
    {
        EnvVar xdg("XDG_DATA_HOME", "/srv/xdg");
        EXPECT_EQ(engine::platform::default_data_dir(), "/srv/xdg/roboshift");
    }
    {
        // A relative value is passed over, and the path falls back to .local/share under HOME,
        // just as when the variable is absent.
        EnvVar xdg("XDG_DATA_HOME", "relative/ignored");
        EnvVar home("HOME", "/home/player");
        EXPECT_EQ(engine::platform::default_data_dir(), "/home/player/.local/share/roboshift");
    }
    {
        EnvVar xdg("XDG_DATA_HOME", nullptr);
        EnvVar home("HOME", "/home/player");
        EXPECT_EQ(engine::platform::default_data_dir(), "/home/player/.local/share/roboshift");
    }
}

TEST(PluginBridge, EveryUseOffAndroidIsAnError) {
    bool android = false;
    PluginBridge bridge([&] { return android; });
    bridge.register_class(std::string(engine::platform::kFeedbackMailClass),
                          engine::platform::make_feedback_mail_stand_in());
    size_t mark = engine::journal().size();

    EXPECT_THROW(bridge.find_class(engine::platform::kFeedbackMailClass), std::runtime_error);

    android = true;
    auto cls = bridge.find_class(engine::platform::kFeedbackMailClass);
    auto mail = cls.call_static_object("instance");
    ASSERT_TRUE(mail);
    mail.call("sendEmail", {"", "com.example.game", "1.0", "say \"hi\""});
    // Both the static call and the method call are recorded, with arguments quoted and inner
    // quotes escaped. The earlier refused lookup left no entry.
    EXPECT_EQ(
        rs_test::journal_texts(JournalKind::Plugin, mark),
        (std::vector<std::string>{"instance", R"(sendEmail "" "com.example.game" "1.0" "say \"hi\"")"}));

    // Handles check again at each use.
    android = false;
    EXPECT_THROW(mail.call("sendEmail", {"a", "b", "c", "d"}), std::runtime_error);
    EXPECT_THROW(cls.call_static_object("instance"), std::runtime_error);
    EXPECT_EQ(rs_test::journal_texts(JournalKind::Plugin, mark).size(), 2u);
}

TEST(PluginBridge, UnknownClassesMethodsAndDeadBridgesAreErrors) {
    // Declared outside the block so that it outlives the bridge; using it afterwards must throw
    // rather than reach a destroyed object.
    engine::platform::PluginObject kept;
    {
        PluginBridge bridge([] { return true; });
        bridge.register_class(std::string(engine::platform::kFeedbackMailClass),
                              engine::platform::make_feedback_mail_stand_in());
        EXPECT_THROW(bridge.find_class("com.example.Missing"), std::runtime_error);
        auto cls = bridge.find_class(engine::platform::kFeedbackMailClass);
        // The name alone is not enough: "instance" works through call_static_object, yet asking
        // for it through call_static is an error.
        EXPECT_THROW(cls.call_static("instance"), std::runtime_error);
        EXPECT_THROW(cls.call_static_object("create"), std::runtime_error);
        kept = cls.call_static_object("instance");
        EXPECT_THROW(kept.call("sendEmail", {"only one"}), std::runtime_error);
        EXPECT_THROW(kept.call("launch", {}), std::runtime_error);
    }
    EXPECT_THROW(kept.call("sendEmail", {"a", "b", "c", "d"}), std::runtime_error);
    EXPECT_THROW(engine::platform::PluginObject{}.call("sendEmail"), std::runtime_error);
}

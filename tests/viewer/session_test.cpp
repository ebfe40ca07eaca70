#include <memory>
#include <sstream>

#include "engine/core/journal.h"
#include "engine/platform/platform.h"
#include "engine/scenario/scenario.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "viewer/session.h"

namespace viewer_test {
namespace {

using viewer::Layout;

size_t clicks(const std::string& name) {
    size_t n = 0;
    for (auto& j : engine::journal().since(0))
        if (j.kind == engine::JournalKind::Click && j.text == name) ++n;
    return n;
}

// A person at the window: the layout is refreshed after every frame, as the window does.
struct SessionTest : ViewerTest {
    std::unique_ptr<viewer::Recorder> recorder;
    std::unique_ptr<viewer::Session> session;

    void start(const std::string& scene, bool record = false) {
        if (record) recorder = std::make_unique<viewer::Recorder>(60, 1, "desktop");
        session = std::make_unique<viewer::Session>(e, recorder.get());
        e.load_now(scene);
        if (recorder) recorder->load(scene);
        step(1);
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            session->frame(kFrame);
            session->set_layout(viewer::layout_ui(e, kW, kH));
        }
    }
    viewer::Box box(const std::string& path) { return item(session->layout(), path).box; }
    void click(const std::string& path) {
        viewer::Box b = box(path);
        session->pointer_down(b.cx(), b.cy());
        session->pointer_up(b.cx(), b.cy());
    }
};

TEST_F(SessionTest, AClickPressesTheButtonUnderItInTheNextFrame) {
    start("ViewerCanvas");
    click("DialogCanvas/Dialog/btn_Yes");
    EXPECT_EQ(clicks("btn_Yes"), 0u);  // input waits for the next frame's input phase
    step(1);
    EXPECT_EQ(clicks("btn_Yes"), 1u);
}

TEST_F(SessionTest, APressThatDoesNotEndOnItsButtonOrCannotClickDoesNothing) {
    start("ViewerCanvas", true);
    struct Case {
        const char* why;
        const char* down;
        const char* up;
    } cases[] = {
        {"released over another button", "DialogCanvas/Dialog/btn_Yes", "DialogCanvas/Dialog/btn_No"},
        {"not interactable", "HudCanvas/btn_Locked", "HudCanvas/btn_Locked"},
        {"its Button disabled", "DialogCanvas/Dialog/btn_Off", "DialogCanvas/Dialog/btn_Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        viewer::Box d = box(c.down), u = box(c.up);
        session->pointer_down(d.cx(), d.cy());
        session->pointer_up(u.cx(), u.cy());
        step(1);
    }
    for (const char* b : {"btn_Yes", "btn_No", "btn_Locked", "btn_Off"}) EXPECT_EQ(clicks(b), 0u) << b;
    // Nothing was pressed, so nothing was written down.
    EXPECT_EQ(recorder->finish(e).find("click"), std::string::npos);
}

TEST_F(SessionTest, APointerTriggerIsPressedOnDownAndReleasedOnUp) {
    start("ViewerCanvas");
    viewer::Box gas = box("HudCanvas/Gas");
    session->pointer_down(gas.cx(), gas.cy());
    step(1);
    EXPECT_EQ(clicks("btn_Red"), 1u);  // its pointer-down calls
    EXPECT_EQ(clicks("btn_Grouped"), 0u);
    // Released away from it: a trigger's up belongs to the press, wherever the pointer went.
    session->pointer_up(5, 5);
    step(1);
    EXPECT_EQ(clicks("btn_Grouped"), 1u);
}

TEST_F(SessionTest, KeysReachTheGameAndWasdOrArrowsHoldThePlayerJoystick) {
    start("ViewerCanvas");
    auto* stick = at("stick").get_component<engine::VirtualJoystick>();
    struct Step {
        const char* key;
        bool down;
        bool held;
        float h, v;
    } steps[] = {
        {"W", true, true, 0, 1},
        {"RightArrow", true, true, 1, 1},
        {"W", false, true, 1, 0},
        {"A", true, false, 0, 0},  // left and right cancel out: let go
        {"RightArrow", false, true, -1, 0},
        {"A", false, false, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + (s.down ? " down" : " up"));
        session->key(s.key, s.down);
        step(1);
        EXPECT_EQ(stick->held(), s.held);
        if (s.held) {
            EXPECT_EQ(stick->axis_h(), s.h);
            EXPECT_EQ(stick->axis_v(), s.v);
        }
        EXPECT_EQ(engine::input::key_down(s.key), s.down);
        EXPECT_EQ(engine::input::key(s.key), s.down);
    }
    session->key("Escape", true);
    session->key("Escape", true);  // a repeat is not a second press
    step(1);
    EXPECT_TRUE(engine::input::key_down("Escape"));
}

TEST_F(SessionTest, DraggingOnThePadSteersByTheOffsetFromItsCentre) {
    start("ViewerCanvas", true);
    auto* stick = at("stick").get_component<engine::VirtualJoystick>();
    viewer::Box pad = box("stick");
    float r = pad.w / 2;
    session->pointer_down(pad.cx(), pad.cy());
    session->pointer_move(pad.cx() + r / 2, pad.cy());
    step(1);
    EXPECT_TRUE(stick->held());
    EXPECT_FLOAT_EQ(stick->axis_h(), 0.5f);
    EXPECT_FLOAT_EQ(stick->axis_v(), 0);
    session->pointer_move(pad.cx(), pad.cy() - 3 * r);  // far above: clamped to full deflection
    step(1);
    EXPECT_FLOAT_EQ(stick->axis_v(), 1);
    session->pointer_up(pad.cx(), pad.cy() - 3 * r);
    step(1);
    EXPECT_FALSE(stick->held());
    EXPECT_EQ(clicks("btn_Red"), 0u);
    // The press at the centre and the move in the same frame are one hold in the recording.
    EXPECT_NE(recorder->finish(e).find("load ViewerCanvas\njoystick playerjoystick 0.5 0\nframes 1\n"
                                       "joystick playerjoystick 0 1\nframes 1\njoystick playerjoystick release\nframes 1\n"),
              std::string::npos)
        << recorder->finish(e);
}

TEST(ScenarioWords, PathsWithSpacesOrQuotesAreQuoted) {
    EXPECT_EQ(viewer::quote("btn_Play"), "btn_Play");
    EXPECT_EQ(viewer::quote("Main Camera"), "\"Main Camera\"");
    EXPECT_EQ(viewer::quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(viewer::quote(""), "\"\"");
    EXPECT_EQ(viewer::quote("#tag"), "\"#tag\"");
}

// A repeated name (every dialog has its btn_Restart) is named by the class's index instead.
TEST_F(SessionTest, ARecordedPathNamesExactlyThatObject) {
    start("ViewerCanvas");
    EXPECT_EQ(viewer::scenario_path(e, at("DialogCanvas/Dialog/btn_Yes"), "Button"), "DialogCanvas/Dialog/btn_Yes");
    engine::GameObject& twin = e.create_object("btn_Yes", &at("HudCanvas").transform());
    twin.add_component<engine::Button>();
    std::string path = viewer::scenario_path(e, twin, "Button");
    EXPECT_EQ(path, "HudCanvas/btn_Yes");
    engine::GameObject& deeper = e.create_object("btn_Yes", &at("HudCanvas/Group").transform());
    deeper.add_component<engine::Button>();
    engine::GameObject& same = e.create_object("btn_Yes", &at("HudCanvas/Group").transform());
    same.add_component<engine::Button>();
    // Two of one name under one parent: only the index form tells them apart.
    std::string p = viewer::scenario_path(e, same, "Button");
    EXPECT_EQ(p.rfind("%Button[", 0), 0u) << p;
}

// Headless, on the game's first gameplay scene: what a person does becomes a scenario that the
// scenario runner replays to the same end; without the actions, it does not.
TEST(Recording, ASessionOnTheGameReplaysToTheSameEnd) {
    std::string text;
    {
        Fresh fresh;
        engine::Engine e{config(game_scenes(), fresh.data)};
        viewer::Recorder rec(60, 1, "desktop");
        viewer::Session s(e, &rec);
        e.load_now("Task2_389");
        rec.load("Task2_389");
        auto step = [&](int n) {
            for (int i = 0; i < n; ++i) {
                s.frame(1.0 / 60);
                s.set_layout(viewer::layout_ui(e, 1280, 720));
            }
        };
        step(1);
        step(10);
        const viewer::UiItem* close = nullptr;
        for (const auto& it : s.layout().items)
            if (it.kind == viewer::UiItem::Button && it.text == "btn_Close") close = &it;
        ASSERT_NE(close, nullptr);
        s.pointer_down(close->box.cx(), close->box.cy());
        s.pointer_up(close->box.cx(), close->box.cy());
        step(5);
        s.key("W", true);
        step(90);
        s.key("D", true);
        step(30);
        s.key("W", false);
        s.key("D", false);
        step(20);
        text = rec.finish(e);
    }
    EXPECT_NE(text.find("load Task2_389\nframes 10\nclick PlayerHUD/UnlockHeliplane/btn_Close\nframes 5\nkey down W\n"
                        "joystick playerjoystick 0 1\nframes 90\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("expect scene Task2_389"), std::string::npos);
    EXPECT_NE(text.find("expect position Player/robotleopard"), std::string::npos) << text;
    EXPECT_NE(text.find("expect static RoboTransformControler.carshitcount == 0"), std::string::npos);

    scenario::Options o;
    o.scenes_dir = game_scenes();
    o.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    scenario::Outcome r = scenario::run_text("recorded", text, o);
    EXPECT_TRUE(r.passed) << r.line << ": " << r.message << "\n" << text;

    // The end checks hold only for what was done: without the walk the player is elsewhere.
    std::string still;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("joystick", 0) != 0) still += l + "\n";
    scenario::Outcome r2 = scenario::run_text("recorded", still, o);
    EXPECT_FALSE(r2.passed);
    EXPECT_NE(r2.message.find("position"), std::string::npos) << r2.message;
}

// The phone's back button is Escape: on the main menu it opens the exit dialog (the second press,
// as the menu counts them), whose Yes quits the game; the recording ends by checking that it did.
TEST(Recording, EscapeThenYesOnTheMainMenuQuitsAndTheRecordingSaysSo) {
    std::string text;
    {
        Fresh fresh;
        engine::Engine e{config(game_scenes(), fresh.data)};
        viewer::Recorder rec(60, 1, "desktop");
        viewer::Session s(e, &rec);
        e.load_now("MainMenu3_389");
        rec.load("MainMenu3_389");
        auto step = [&](int n) {
            for (int i = 0; i < n; ++i) {
                s.frame(1.0 / 60);
                s.set_layout(viewer::layout_ui(e, 1280, 720));
            }
        };
        step(3);
        for (int i = 0; i < 2; ++i) {
            s.key("Escape", true);
            step(1);
            s.key("Escape", false);
            step(1);
        }
        const viewer::UiItem* yes = nullptr;
        for (const auto& it : s.layout().items)
            if (it.kind == viewer::UiItem::Button && it.text == "Yes") yes = &it;
        ASSERT_NE(yes, nullptr) << "the exit dialog is open";
        s.pointer_down(yes->box.cx(), yes->box.cy());
        s.pointer_up(yes->box.cx(), yes->box.cy());
        step(1);
        EXPECT_TRUE(engine::platform::app().quit_requested());
        text = rec.finish(e);
    }
    EXPECT_NE(text.find("key down Escape\nframes 1\nkey up Escape\n"), std::string::npos) << text;
    EXPECT_NE(text.find("click MenuCanvas/DialogExit/btn_Yes\nframes 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("expect quit\n"), std::string::npos) << text;
    scenario::Options o;
    o.scenes_dir = game_scenes();
    o.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
    scenario::Outcome r = scenario::run_text("recorded", text, o);
    EXPECT_TRUE(r.passed) << r.line << ": " << r.message << "\n" << text;
}

}  // namespace
}  // namespace viewer_test

#include "engine/ui/ui.h"
#include "fixture.h"

namespace viewer_test {
namespace {

using viewer::Box;
using viewer::Layout;
using viewer::UiItem;

enum class Region { TopLeft, BottomRight, BottomLeft, Centre, Whole };

bool in_region(const Box& b, Region r, int w, int h) {
    switch (r) {
    case Region::TopLeft: return b.x < w * 0.1f && b.y < h * 0.35f;
    case Region::BottomRight: return b.x + b.w > w * 0.45f && b.y > h * 0.6f;
    case Region::BottomLeft: return b.x < w * 0.1f && b.y + b.h > h * 0.9f;
    case Region::Centre: return b.contains(w / 2.f, h / 2.f);
    case Region::Whole: return b.x == 0 && b.y == 0 && b.w == w && b.h == h;
    }
    return false;
}

struct Placement {
    const char* path;
    UiItem::Kind kind;
    Region region;
};

// Each widget of the fixture canvas, what it becomes and where it goes, on two window shapes.
TEST_F(ViewerTest, WidgetsLandInTheRegionTheirKindGoesTo) {
    load("ViewerCanvas");
    const Placement rows[] = {
        {"HudCanvas/Score", UiItem::Label, Region::TopLeft},
        {"HudCanvas/Loading", UiItem::Bar, Region::TopLeft},          // part filled: a bar
        {"HudCanvas/btn_Red", UiItem::Button, Region::BottomRight},
        {"HudCanvas/btn_Locked", UiItem::Button, Region::BottomRight},
        {"HudCanvas/Gas", UiItem::Trigger, Region::BottomRight},
        {"HudCanvas/Group/btn_Grouped", UiItem::Button, Region::BottomRight},  // a plain group is see-through
        {"DialogCanvas/Fader", UiItem::Picture, Region::Whole},       // full: a backdrop over the canvas
        {"DialogCanvas/Dialog", UiItem::Panel, Region::Centre},       // has buttons: a dialog
        {"stick", UiItem::Joystick, Region::BottomLeft},
        {"HudCanvas/Prize/Wheel", UiItem::Wheel, Region::Centre},  // sectors below it: a wheel
    };
    for (auto [w, h] : {std::pair{kW, kH}, std::pair{800, 600}}) {
        Layout l = viewer::layout_ui(e, w, h);
        for (const Placement& p : rows) {
            SCOPED_TRACE(std::string(p.path) + " at " + std::to_string(w) + "x" + std::to_string(h));
            const UiItem& it = item(l, p.path);
            EXPECT_EQ(it.kind, p.kind);
            EXPECT_TRUE(in_region(it.box, p.region, w, h))
                << it.box.x << "," << it.box.y << " " << it.box.w << "x" << it.box.h;
            EXPECT_GE(it.box.x, 0);
            EXPECT_GE(it.box.y, 0);
            EXPECT_LE(it.box.x + it.box.w, w + 0.01f);
            EXPECT_LE(it.box.y + it.box.h, h + 0.01f);
        }
        // An inactive object and an empty text take no place.
        EXPECT_EQ(l.find(at("HudCanvas/Hidden").id()), nullptr);
        EXPECT_EQ(l.find(at("HudCanvas/Empty").id()), nullptr);
    }
}

TEST_F(ViewerTest, ADialogKeepsItsContentsInsideInSceneOrder) {
    load("ViewerCanvas");
    Layout l = viewer::layout_ui(e, kW, kH);
    const Box& panel = item(l, "DialogCanvas/Dialog").box;
    const UiItem& question = item(l, "DialogCanvas/Dialog/Question");
    const UiItem& yes = item(l, "DialogCanvas/Dialog/btn_Yes");
    const UiItem& no = item(l, "DialogCanvas/Dialog/btn_No");
    for (const UiItem* it : {&question, &yes, &no}) {
        EXPECT_TRUE(panel.contains(it->box.x, it->box.y));
        EXPECT_TRUE(panel.contains(it->box.x + it->box.w - 1, it->box.y + it->box.h - 1));
    }
    EXPECT_EQ(question.text, "Leave the game?");
    EXPECT_LT(question.box.y + question.box.h, yes.box.y);  // the text above its buttons
    EXPECT_EQ(yes.box.y, no.box.y);                          // buttons side by side
    EXPECT_LT(yes.box.x + yes.box.w, no.box.x);
    // The bottom row reads in scene order too, captions from the child text or else the name.
    const UiItem& red = item(l, "HudCanvas/btn_Red");
    const UiItem& locked = item(l, "HudCanvas/btn_Locked");
    const UiItem& gas = item(l, "HudCanvas/Gas");
    EXPECT_LT(red.box.x, locked.box.x);
    EXPECT_LT(locked.box.x, gas.box.x);
    EXPECT_EQ(red.text, "Red");
    EXPECT_EQ(locked.text, "btn_Locked");
}

// What a click at a point reaches: the topmost widget there; panels stop clicks, pictures do not.
TEST_F(ViewerTest, AHitFindsTheTopmostPressableWidget) {
    load("ViewerCanvas");
    Layout l = viewer::layout_ui(e, kW, kH);
    const Box& yes = item(l, "DialogCanvas/Dialog/btn_Yes").box;
    const Box& red = item(l, "HudCanvas/btn_Red").box;
    const Box& panel = item(l, "DialogCanvas/Dialog").box;
    const Box& stick = item(l, "stick").box;
    struct Case {
        const char* why;
        float x, y;
        const char* expect;  // path, or null for nothing
    } cases[] = {
        {"a dialog's button", yes.cx(), yes.cy(), "DialogCanvas/Dialog/btn_Yes"},
        {"under the full-window fader", red.cx(), red.cy(), "HudCanvas/btn_Red"},
        {"a dialog's bare margin", panel.x + 2, panel.y + 2, "DialogCanvas/Dialog"},
        {"the joystick pad", stick.cx(), stick.cy(), "stick"},
        {"empty screen", kW / 2.f, 20, nullptr},
        {"outside the window", -5, -5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const UiItem* hit = l.hit(c.x, c.y);
        if (!c.expect) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->object, at(c.expect).id());
        }
    }
}

TEST_F(ViewerTest, CanvasesDrawBySortingOrderAndFollowTheScene) {
    load("ViewerCanvas");
    auto index = [&](const Layout& l, const std::string& path) {
        for (size_t i = 0; i < l.items.size(); ++i)
            if (l.items[i].object == at(path).id()) return static_cast<long>(i);
        return -1L;
    };
    Layout before = viewer::layout_ui(e, kW, kH);
    EXPECT_LT(index(before, "HudCanvas/Score"), index(before, "DialogCanvas/Dialog"));

    at("HudCanvas").get_component<engine::Canvas>()->sorting_order = 5;
    at("DialogCanvas/Dialog").set_active(false);
    at("HudCanvas/btn_Red").get_component<engine::Button>()->interactable = false;
    Layout after = viewer::layout_ui(e, kW, kH);
    EXPECT_GT(index(after, "HudCanvas/Score"), index(after, "DialogCanvas/Fader"));
    EXPECT_EQ(index(after, "DialogCanvas/Dialog"), -1);
    EXPECT_EQ(index(after, "DialogCanvas/Dialog/btn_Yes"), -1);
    EXPECT_FALSE(item(after, "HudCanvas/btn_Red").enabled);
    EXPECT_TRUE(item(before, "HudCanvas/btn_Red").enabled);
    // A wheel has a sector for each 2D collider below it and turns with its object.
    EXPECT_EQ(item(before, "HudCanvas/Prize/Wheel").sectors, 4);
    EXPECT_EQ(item(before, "HudCanvas/Prize/Wheel").angle, 0);
    at("HudCanvas/Prize/Wheel").transform().set_euler_angles({0, 0, 30});
    EXPECT_NEAR(item(viewer::layout_ui(e, kW, kH), "HudCanvas/Prize/Wheel").angle, 30, 1e-3);
    // A disabled button stays in its row, greyed; a button that cannot be clicked is told apart.
    EXPECT_FALSE(item(before, "DialogCanvas/Dialog/btn_Off").enabled);
    EXPECT_FALSE(item(before, "HudCanvas/btn_Locked").enabled);
}

// The immediate-mode record (lock-on markers) lies on top of every canvas, at its own rectangle.
TEST_F(ViewerTest, TheImmediateModeRecordIsDrawnLastWhereTheGameDrewIt) {
    load("ViewerCanvas");
    engine::gui::begin_pass();
    engine::gui::label({300, 200, 200, 30}, "TrafficCar 35m.");
    engine::gui::draw_texture({100, 50, 32, 16}, nullptr);
    Layout l = viewer::layout_ui(e, kW, kH);
    ASSERT_GE(l.items.size(), 2u);
    const UiItem& label = l.items[l.items.size() - 2];
    const UiItem& marker = l.items.back();
    EXPECT_EQ(label.kind, UiItem::GuiLabel);
    EXPECT_EQ(label.text, "TrafficCar 35m.");
    EXPECT_EQ(label.box.x, 300);
    EXPECT_EQ(label.box.y, 200);
    EXPECT_EQ(marker.kind, UiItem::GuiTexture);
    EXPECT_EQ(marker.box.w, 32);
    // Nothing drawn there stops a click.
    EXPECT_EQ(l.hit(310, 210), nullptr);
}

}  // namespace
}  // namespace viewer_test

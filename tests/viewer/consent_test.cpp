// The first-run consent pages as the viewer lays them out: a page's own picture beside its
// contents, the long policy text in a box that scrolls, the buttons where they can be pressed.
#include "fixture.h"
#include "viewer/session.h"

namespace viewer_test {
namespace {

using viewer::Box;
using viewer::Layout;
using viewer::UiItem;

bool overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool inside(const Box& in, const Box& out) {
    return in.x >= out.x - 0.01f && in.y >= out.y - 0.01f && in.x + in.w <= out.x + out.w + 0.01f &&
           in.y + in.h <= out.y + out.h + 0.01f;
}

struct Page {
    const char* why;
    const char* page;
    std::vector<const char*> buttons;
};

// The game's Consent scene on a fresh data folder, played through a session as the window does.
struct ConsentTest : ::testing::Test {
    static constexpr double kFrame = 1.0 / 60;
    static constexpr int kW = 1280, kH = 720;
    Fresh fresh;
    engine::Engine g{config(game_scenes(), fresh.data)};
    viewer::Session session{g};
    int w = kW, h = kH;

    engine::GameObject& obj(const std::string& path) {
        size_t slash = path.find('/');
        for (engine::GameObject* r : g.roots())
            if (r->name == path.substr(0, slash))
                if (engine::Transform* t = r->transform().find(path.substr(slash + 1))) return t->game_object();
        throw std::out_of_range("no object " + path);
    }
    const UiItem& of(const std::string& path) {
        const UiItem* it = session.layout().find(obj(path).id());
        if (!it) throw std::out_of_range("nothing laid out for " + path);
        return *it;
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            session.frame(kFrame);
            session.set_layout(viewer::layout_ui(g, w, h, &session.scrolls()));
        }
    }
    // Loaded, and the first page's picture has arrived (it is shown once it has).
    void start() {
        g.load_now("Consent");
        for (int i = 0; i < 120 && !obj("ConsentCanvas/ConsentUntick").active_in_hierarchy(); ++i) step();
        ASSERT_TRUE(obj("ConsentCanvas/ConsentUntick").active_in_hierarchy());
        step();
    }
    void check_pages();
    void click(const std::string& path) {
        Box b = of(path).box;
        session.pointer_down(b.cx(), b.cy());
        session.pointer_up(b.cx(), b.cy());
        step(2);
    }
};


// Both pages in turn, as a person meets them, on a window of the fixture's size.
void ConsentTest::check_pages() {
    const Page pages[] = {{"not ticked", "ConsentCanvas/ConsentUntick", {"TickButton"}},
                          {"ticked", "ConsentCanvas/ConsentTick", {"UntickButton", "OkButton"}}};
    {
        start();
        for (const Page& p : pages) {
            SCOPED_TRACE(std::string(p.why) + " at " + std::to_string(w) + "x" + std::to_string(h));
            if (std::string(p.why) == "ticked") click("ConsentCanvas/ConsentUntick/TickButton");
            ASSERT_TRUE(obj(p.page).active_in_hierarchy());
            const Box window{0, 0, float(w), float(h)};
            const std::string page = p.page;

            // The picture, whole and in its own proportions.
            const UiItem& picture = of(page);
            ASSERT_TRUE(picture.sprite);
            EXPECT_NEAR(picture.box.w / picture.box.h, picture.sprite->rect.width / picture.sprite->rect.height, 0.01f);
            EXPECT_TRUE(inside(picture.box, window));
            EXPECT_GT(picture.box.w * picture.box.h, 0.25f * w * h) << "large enough to read";

            // The policy text inside its box, which is shorter than the text and scrolls it.
            const UiItem& scroll = of(page + "/PolicyScroll");
            const UiItem& text = of(page + "/PolicyScroll/PolicyText");
            EXPECT_FALSE(text.text.empty());
            EXPECT_TRUE(scroll.scrolls()) << scroll.content << " in " << scroll.box.h;
            EXPECT_EQ(text.clip.y, scroll.box.y);
            EXPECT_EQ(text.clip.h, scroll.box.h);
            EXPECT_TRUE(inside(scroll.box, window));
            EXPECT_FALSE(overlap(scroll.box, picture.box));

            // Every button in the window, clear of the picture and the text, and clickable.
            for (const char* b : p.buttons) {
                const UiItem& button = of(page + "/" + b);
                EXPECT_EQ(button.text, b) << "captioned with its name";
                EXPECT_TRUE(inside(button.box, window)) << b;
                EXPECT_FALSE(overlap(button.box, picture.box)) << b;
                EXPECT_FALSE(overlap(button.box, scroll.box)) << b;
                EXPECT_EQ(session.layout().hit(button.box.cx(), button.box.cy()), &button) << b;
            }
        }
    }
}

TEST_F(ConsentTest, EachPageShowsItsPictureBesideItsScrollingTextAndItsButtons) { check_pages(); }

TEST_F(ConsentTest, OnATallWindowThePictureSitsAboveItsTextAndButtons) {
    w = 720, h = 1280;
    check_pages();
    EXPECT_LT(of("ConsentCanvas/ConsentTick").box.y + of("ConsentCanvas/ConsentTick").box.h,
              of("ConsentCanvas/ConsentTick/PolicyScroll").box.y);
}

TEST_F(ConsentTest, TheWheelScrollsTheBoxUnderThePointerWithinItsText) {
    start();
    const std::string box = "ConsentCanvas/ConsentUntick/PolicyScroll";
    const float top = of(box + "/PolicyText").box.y;
    const Box at = of(box).box;
    const float room = of(box).content - at.h;
    struct Case {
        const char* why;
        float x, y, lines;
        float expected;  // how far the box is scrolled afterwards; < 0: by some, less than all
    };
    const Box picture = of("ConsentCanvas/ConsentUntick").box;
    const Case cases[] = {
        {"up at the top stays at the top", at.cx(), at.cy(), 3, 0},
        {"down a notch", at.cx(), at.cy(), -1, -1},
        {"over the picture nothing moves", picture.cx(), picture.cy(), -1, -2},
        {"far down stops at the end", at.cx(), at.cy(), -100000, room},
        {"far up back at the top", at.cx(), at.cy(), 100000, 0},
    };
    float before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        session.wheel(c.x, c.y, c.lines);
        step();
        const UiItem& s = of(box);
        if (c.expected == -1) {
            EXPECT_GT(s.scroll, 0);
            EXPECT_LT(s.scroll, room);
        } else if (c.expected == -2) {
            EXPECT_EQ(s.scroll, before);
        } else {
            EXPECT_NEAR(s.scroll, c.expected, 0.01f);
        }
        // The text moves with the scroll; its box does not.
        EXPECT_NEAR(of(box + "/PolicyText").box.y, top - s.scroll, 0.01f);
        EXPECT_EQ(s.box.y, at.y);
        before = s.scroll;
    }
}

}  // namespace
}  // namespace viewer_test

// The viewer as a person meets it: the `roboshift view` program on a virtual X display (Xvfb, with
// Mesa's software renderer), its screenshots checked for what a person would see, and its window
// input fed in by events. Each test starts its own display.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "fixture.h"
#include "viewer/session.h"
#include "viewer/viewer.h"
#include "viewer/world.h"

namespace viewer_test {
namespace {

using viewer::Box;

class Xvfb {
public:
    // Starts a display of its own; empty `why` when it runs.
    explicit Xvfb(std::string& why) {
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            // -noreset: by default the server resets when its last client leaves, and a viewer run
            // that connects during that reset loses its connection ("X connection ... broken"),
            // which a loaded machine made happen between two of a test's runs.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);  // the display's number, once it is ready
        close(fds[0]);
        if (n <= 0) {
            why = "Xvfb did not start (is the xvfb package installed?)";
            return;
        }
        name_ = ":" + std::string(buf, static_cast<size_t>(n));
        while (!name_.empty() && (name_.back() == '\n' || name_.back() == ' ')) name_.pop_back();
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

std::string sh_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Ran {
    int status = -1;
    std::string output;  // standard output and error together
};

Ran run(const std::string& env, const std::string& args) {
    std::string cmd = env + " " + sh_quote(std::string(RS_BINARY_DIR) + "/roboshift") + " " + args + " 2>&1";
    Ran r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    std::array<int, 3> at(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // Pixels in the box that are the colour, lit anywhere from `lo` to `hi` times (8-bit tolerance).
    int count(Box b, engine::Color c, float lo = 1, float hi = 1, int tol = 12) const {
        int n = 0;
        for (int y = std::max(0, int(b.y)); y < std::min(h, int(b.y + b.h)); ++y)
            for (int x = std::max(0, int(b.x)); x < std::min(w, int(b.x + b.w)); ++x) {
                auto p = at(x, y);
                float base[3] = {c.x * 255, c.y * 255, c.z * 255};
                float bb = base[0] * base[0] + base[1] * base[1] + base[2] * base[2];
                float s = (p[0] * base[0] + p[1] * base[1] + p[2] * base[2]) / bb;
                if (s < lo - 0.02f || s > hi + 0.02f) continue;
                bool close = true;
                for (int k = 0; k < 3; ++k) close = close && std::fabs(p[k] - s * base[k]) <= tol;
                n += close;
            }
        return n;
    }
    int bright(Box b, int min = 200) const {  // near-white pixels: text
        return count(b, {1, 1, 1, 1}, min / 255.f, 1, 30);
    }
    int distinct_colours() const {
        std::set<int> seen;
        for (size_t i = 0; i + 3 < px.size(); i += 4 * 7) seen.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        return static_cast<int>(seen.size());
    }
    float area(Box b) const { return b.w * b.h; }
};

// A click on the widget at a path, pressed before the frame it names (as `--input` does).
struct ClickAt {
    int frame;
    std::string path;
};

// The engine as the window has it after the load frame and `frames` more, run headless, with the
// layout the window drew from it; clicks go through a session against the last layout, as the
// window's go.
struct Headless {
    Fresh fresh;
    engine::Engine e;
    viewer::Layout layout;
    Headless(const std::string& scenes, const std::string& scene, int frames, const std::vector<ClickAt>& clicks = {})
        : e(config(scenes, fresh.data)) {
        viewer::Session session(e);
        e.load_now(scene);
        session.frame(1.0 / 60);
        session.set_layout(viewer::layout_ui(e, 1280, 720));
        for (int n = 1; n <= frames; ++n) {
            for (const ClickAt& c : clicks)
                if (c.frame == n) {
                    layout = session.layout();
                    Box b = box(c.path);
                    session.pointer_down(b.cx(), b.cy());
                    session.pointer_up(b.cx(), b.cy());
                }
            session.frame(1.0 / 60);
            session.set_layout(viewer::layout_ui(e, 1280, 720));
        }
        layout = session.layout();
    }
    // What the widget at "A/B/C" (from a root of the scene) was laid out as.
    const viewer::UiItem& item(const std::string& path) const {
        size_t slash = path.find('/');
        for (engine::GameObject* r : e.roots()) {
            if (r->name != path.substr(0, slash)) continue;
            engine::Transform* t = slash == std::string::npos ? &r->transform() : r->transform().find(path.substr(slash + 1));
            if (!t) continue;
            if (const viewer::UiItem* it = layout.find(t->game_object().id())) return *it;
        }
        throw std::out_of_range("nothing laid out for " + path);
    }
    Box box(const std::string& path) const { return item(path).box; }
};

// The share of a grid over the item's sprite whose pixels the screenshot shows where the item's
// box puts them (JPEG pictures scaled: a loose tolerance per channel).
float shows_picture(const Shot& s, const viewer::UiItem& it) {
    if (!it.sprite || !it.sprite->texture || it.sprite->texture->pixels.empty()) return 0;
    const engine::Texture& t = *it.sprite->texture;
    int n = 0, same = 0;
    for (int gy = 1; gy < 20; ++gy)
        for (int gx = 1; gx < 20; ++gx, ++n) {
            float fx = gx / 20.f, fy = gy / 20.f;
            const uint8_t* p = &t.pixels[(static_cast<size_t>(fy * t.height) * t.width + static_cast<size_t>(fx * t.width)) * 4];
            auto q = s.at(int(it.box.x + fx * it.box.w), int(it.box.y + fy * it.box.h));
            bool close = true;
            for (int k = 0; k < 3; ++k) close = close && std::abs(int(p[k]) - q[k]) <= 40;
            same += close;
        }
    return float(same) / float(n);
}

viewer::Layout layout_after(const std::string& scenes, const std::string& scene, int frames) {
    return Headless(scenes, scene, frames).layout;
}
Box box_after(const std::string& scenes, const std::string& scene, int frames, const std::string& path) {
    return Headless(scenes, scene, frames).box(path);
}

const viewer::UiItem& named(const viewer::Layout& l, const std::string& caption) {
    for (const auto& it : l.items)
        if ((it.kind == viewer::UiItem::Button || it.kind == viewer::UiItem::Label) && it.text == caption) return it;
    throw std::out_of_range("no widget shows " + caption);
}

struct WindowTest : ::testing::Test {
    std::string why;
    std::unique_ptr<Xvfb> x;
    std::string dir = fresh_dir();
    void SetUp() override {
        if (!viewer::available()) GTEST_SKIP() << "this build has no window (SDL2, OpenGL or Dear ImGui missing)";
        x = std::make_unique<Xvfb>(why);
        if (!why.empty()) GTEST_SKIP() << why;
    }
    ~WindowTest() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // In sanitizer builds the window's process reports leaks of the GL driver and D-Bus, which
    // it cannot free; its own pieces are leak-checked by the headless tests. Memory errors still fail.
    std::string env() const {
        return "DISPLAY=" + x->name() + " LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0";
    }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    Ran view(const std::string& args) { return run(env(), "view --fresh " + args); }
    Shot shoot(const std::string& scenes, const std::string& scene, int frames, const std::string& input = "") {
        std::string in = file("input.txt");
        std::ofstream(in) << input;
        Ran r = view("--scenes " + sh_quote(scenes) + " " + sh_quote(scene) + " --frames " + std::to_string(frames) +
                     " --screenshot " + sh_quote(file("shot.png")) + (input.empty() ? "" : " --input " + sh_quote(in)));
        Shot s;
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(viewer::read_png(file("shot.png"), s.w, s.h, s.px)) << r.output;
        return s;
    }
};

// The close button of the gameplay scenes' first dialog ("Helicopter and plane unlocked").
const std::string kCloseUnlocked = "PlayerHUD/UnlockHeliplane/btn_Close";

std::string click_at(int frame, const Box& b) {
    return std::to_string(frame) + " click " + std::to_string(int(b.cx())) + " " + std::to_string(int(b.cy())) + "\n";
}

// The player's form at the middle of a follow camera's view, the traffic cars in theirs.
void expect_gameplay(const Shot& s) {
    Box middle{s.w / 2.f - s.w / 6.f, s.h / 2.f - s.h / 5.f, s.w / 3.f, s.h * 0.4f};
    EXPECT_GT(s.count(middle, viewer::palette::robotleopard, 0.45f, 1.1f), 300) << "the robot form near the centre";
    EXPECT_GT(s.count({0, 0, float(s.w), float(s.h)}, viewer::palette::traffic, 0.45f, 1.1f), 300) << "traffic cars";
}

struct SceneRow {
    const char* why;
    std::string scenes, scene;
    int frames;
    // The events to feed in, given the headless layout; then the checks of the picture.
    std::function<std::string(const std::string& scenes)> input;
    std::function<void(const Shot&, const Headless&)> check;
};

// A scene a row: adding a scene to what is checked on screen is one more row.
TEST_F(WindowTest, ScreenshotsShowWhatTheLayoutAndTheCameraPutWhere) {
    const engine::Color blue{0.16f, 0.42f, 0.86f, 1};
    const SceneRow rows[] = {
        {"the fixture canvas: texts, a bar, coloured and plain buttons, a dialog", viewer_scenes(), "ViewerCanvas", 3,
         nullptr,
         [&](const Shot& s, const Headless& h) {
             const viewer::Layout& l = h.layout;
             const Box& red = named(l, "Red").box;
             EXPECT_GT(s.count(red, {1, 0, 0, 1}), 0.6f * s.area(red)) << "the red button is red";
             EXPECT_GT(s.bright(red), 20) << "its caption";
             const Box& yes = named(l, "btn_Yes").box;
             EXPECT_GT(s.count(yes, blue), 0.4f * s.area(yes)) << "a plain button in the viewer's blue";
             EXPECT_GT(s.bright(named(l, "Score 42").box), 30) << "the score text";
             EXPECT_GT(s.count({20, 60, 150, 10}, {0, 1, 0, 1}), 1000) << "the bar's filled half";
             EXPECT_EQ(s.count({190, 60, 150, 10}, {0, 1, 0, 1}), 0) << "and its empty half";
         }},
        {"the fixture world: a form ahead, a car to the right", viewer_scenes(), "ViewerWorld", 3, nullptr,
         [&](const Shot& s, const Headless&) {
             EXPECT_GT(s.count({560, 280, 160, 220}, viewer::palette::robotleopard, 0.45f, 1.1f), 1000);
             EXPECT_GT(s.count({640, 150, 640, 300}, viewer::palette::traffic, 0.45f, 1.1f), 500);
             EXPECT_EQ(s.count({0, 150, 640, 300}, viewer::palette::traffic, 0.45f, 1.1f), 0) << "not mirrored";
         }},
        {"Task2_389 from the follow camera, its first dialog closed", game_scenes(), "Task2_389", 40,
         [](const std::string& scenes) { return click_at(5, box_after(scenes, "Task2_389", 4, kCloseUnlocked)); },
         [&](const Shot& s, const Headless&) { expect_gameplay(s); }},
        {"The City 1 likewise", game_scenes(), "The City 1", 40,
         [](const std::string& scenes) { return click_at(5, box_after(scenes, "The City 1", 4, kCloseUnlocked)); },
         [&](const Shot& s, const Headless&) { expect_gameplay(s); }},
        {"the reward scene's coin wheel, its pointer on a gold sector", game_scenes(), "Rewards", 3, nullptr,
         [&](const Shot& s, const Headless& h) {
             const viewer::UiItem* wheel = nullptr;
             for (const auto& it : h.layout.items)
                 if (it.kind == viewer::UiItem::Wheel) wheel = &it;
             ASSERT_NE(wheel, nullptr);
             const Box& b = wheel->box;
             const engine::Color gold{0.95f, 0.75f, 0.1f, 1}, red{0.85f, 0.2f, 0.2f, 1};
             EXPECT_GT(s.count({b.cx() - 20, b.y + 40, 40, 40}, gold), 1000) << "the top sector";
             EXPECT_GT(s.count(b, red), 0.05f * s.area(b)) << "other sectors";
         }},
        {"the consent page: its packaged picture, the policy text in its box, the tick button", game_scenes(),
         "Consent", 10, nullptr,
         [&](const Shot& s, const Headless& h) {
             const std::string page = "ConsentCanvas/ConsentUntick";
             EXPECT_GT(shows_picture(s, h.item(page)), 0.9f) << "the picture where it sits";
             const Box tick = h.box(page + "/TickButton");
             EXPECT_GT(s.count(tick, blue), 0.4f * s.area(tick)) << "the tick button";
             EXPECT_GT(s.bright(tick), 20) << "its caption";
             const Box text = h.box(page + "/PolicyScroll");
             EXPECT_GT(s.bright(text), 0.03f * s.area(text)) << "the policy text in its box";
             Box between{text.x, text.y + text.h + 1, text.w, tick.y - text.y - text.h - 2};
             EXPECT_EQ(s.bright(between), 0) << "and none of it outside";
         }},
        {"the main menu and its buttons", game_scenes(), "MainMenu3_389", 3, nullptr,
         [&](const Shot& s, const Headless& h) {
             for (const char* path : {"MenuCanvas/btn_Play", "MenuCanvas/btn_Exit"}) {
                 const Box b = h.box(path);
                 EXPECT_GT(s.count(b, blue), 0.4f * s.area(b)) << path;
                 EXPECT_GT(s.bright(b), 20) << path << "'s caption";
             }
         }},
    };
    for (const SceneRow& r : rows) {
        SCOPED_TRACE(r.why);
        Shot s = shoot(r.scenes, r.scene, r.frames, r.input ? r.input(r.scenes) : "");
        ASSERT_EQ(s.w, 1280);
        ASSERT_EQ(s.h, 720);
        EXPECT_GT(s.distinct_colours(), 20) << "the picture is not blank";
        r.check(s, Headless(r.scenes, r.scene, r.frames));
    }
}

// A spin turns the wheel on screen: the same place on it shows another sector later.
TEST_F(WindowTest, TheRewardWheelTurnsWhenSpun) {
    viewer::Layout l = layout_after(game_scenes(), "Rewards", 4);
    Box wheel;
    for (const auto& it : l.items)
        if (it.kind == viewer::UiItem::Wheel) wheel = it.box;
    ASSERT_GT(wheel.w, 0);
    Shot before = shoot(game_scenes(), "Rewards", 5);
    Shot after = shoot(game_scenes(), "Rewards", 120,
                       click_at(5, box_after(game_scenes(), "Rewards", 4, "RewardsCanvas/Games/CoinWheel/TurnButton")));
    int changed = 0, total = 0;
    for (int y = int(wheel.y); y < int(wheel.y + wheel.h); y += 3)
        for (int x = int(wheel.x); x < int(wheel.x + wheel.w); x += 3, ++total)
            changed += before.at(x, y) != after.at(x, y);
    EXPECT_GT(changed, total / 10);
}

// A first run played in the window: tick, then OK; the splash stays up for six seconds of game
// time (frames of 1/60 s), then the main menu.
TEST_F(WindowTest, TickThenOkOnTheConsentPageShowsTheSplashAndThenTheMainMenu) {
    const std::vector<ClickAt> clicks{{5, "ConsentCanvas/ConsentUntick/TickButton"},
                                      {10, "ConsentCanvas/ConsentTick/OkButton"}};
    // Where the window will find the buttons, and the splash once OK is pressed.
    const Box tick = Headless(game_scenes(), "Consent", 4).box(clicks[0].path);
    const Box ok = Headless(game_scenes(), "Consent", 9, {clicks[0]}).box(clicks[1].path);
    const std::string input = click_at(5, tick) + click_at(10, ok);
    const viewer::UiItem picture = Headless(game_scenes(), "Consent", 40, clicks).item("ConsentCanvas/UserSplash");
    EXPECT_EQ(picture.box.w, 1280) << "over the whole window";

    for (int frames : {40, 10 + 6 * 60 - 20}) {
        SCOPED_TRACE(frames);
        Shot s = shoot(game_scenes(), "Consent", frames, input);
        EXPECT_GT(shows_picture(s, picture), 0.9f) << "the splash";
    }
    Shot menu = shoot(game_scenes(), "Consent", 10 + 6 * 60 + 20, input);
    for (const char* path : {"MenuCanvas/btn_Play", "MenuCanvas/btn_Exit"}) {
        const Box b = box_after(game_scenes(), "MainMenu3_389", 3, path);
        EXPECT_GT(menu.count(b, {0.16f, 0.42f, 0.86f, 1}), 0.4f * menu.area(b)) << path;
        EXPECT_GT(menu.bright(b), 20) << path << "'s caption";
    }
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The main menu's Play button clicked with the mouse: the city selection loads, and the
// recording of it replays headless to the same scene.
TEST_F(WindowTest, ClickingPlayOnTheMainMenuOpensTheNextSceneAndTheRecordingReplaysIt) {
    const Box play = box_after(game_scenes(), "MainMenu3_389", 9, "MenuCanvas/btn_Play");
    std::ofstream(file("input.txt")) << click_at(10, play);
    Ran r = view("MainMenu3_389 --record " + sh_quote(file("menu.scn")) + " --input " + sh_quote(file("input.txt")) +
                 " --frames 150 --screenshot " + sh_quote(file("after.png")));
    ASSERT_EQ(r.status, 0) << r.output;
    // On screen: the city selection's first city where its layout puts it.
    Shot s;
    ASSERT_TRUE(viewer::read_png(file("after.png"), s.w, s.h, s.px));
    const Box city = box_after(game_scenes(), "LevelSelection", 3, "Canvas/Scroll/Cities/City1");
    EXPECT_GT(s.count(city, {0.16f, 0.42f, 0.86f, 1}), 0.4f * s.area(city));
    EXPECT_GT(s.bright(city), 20);
    std::string rec = slurp(file("menu.scn"));
    EXPECT_NE(rec.find("load MainMenu3_389\nframes 9\nclick MenuCanvas/btn_Play\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find("expect scene LevelSelection\n"), std::string::npos) << rec;
    Ran replay = run("", "run --scenes " + sh_quote(game_scenes()) + " " + sh_quote(file("menu.scn")));
    EXPECT_EQ(replay.status, 0) << replay.output << rec;
    EXPECT_NE(replay.output.find("1 passed, 0 failed"), std::string::npos) << replay.output;
}

// Keys and a joystick drag in a gameplay scene, recorded and replayed to the same place.
TEST_F(WindowTest, ARecordedGameplaySessionReplaysHeadlessToTheSameEnd) {
    Headless h(game_scenes(), "Task2_389", 4);
    const viewer::Layout& l = h.layout;
    const Box close = h.box(kCloseUnlocked);
    Box pad;
    for (const auto& it : l.items)
        if (it.kind == viewer::UiItem::Joystick) pad = it.box;
    ASSERT_GT(pad.w, 0);
    std::ostringstream in;
    in << click_at(5, close) << "10 key down W\n70 key up W\n"
       << "80 down " << int(pad.cx()) << " " << int(pad.cy()) << "\n"
       << "81 move " << int(pad.cx() + pad.w / 2) << " " << int(pad.cy()) << "\n"
       << "110 up " << int(pad.cx() + pad.w / 2) << " " << int(pad.cy()) << "\n"
       << "115 key down Escape\n116 key up Escape\n130 quit\n";
    std::ofstream(file("input.txt")) << in.str();
    Ran r = view("Task2_389 --record " + sh_quote(file("play.scn")) + " --input " + sh_quote(file("input.txt")));
    ASSERT_EQ(r.status, 0) << r.output;
    std::string rec = slurp(file("play.scn"));
    for (const char* line : {"click PlayerHUD/UnlockHeliplane/btn_Close\n", "key down W\njoystick playerjoystick 0 1\n",
                             "joystick playerjoystick 1 0\n", "joystick playerjoystick release\n", "key down Escape\n",
                             "expect position Player/robotleopard "})
        EXPECT_NE(rec.find(line), std::string::npos) << line << "\n" << rec;
    Ran replay = run("", "run --scenes " + sh_quote(game_scenes()) + " " + sh_quote(file("play.scn")));
    EXPECT_EQ(replay.status, 0) << replay.output << rec;
}

TEST_F(WindowTest, AScenarioPlaysInTheWindowAndEndsWithItsVerdict) {
    std::ofstream(file("good.scn")) << "load ViewerCanvas\nclick DialogCanvas/Dialog/btn_Yes\nframes 30\n"
                                       "expect text HudCanvas/Score \"Score 42\"\n";
    std::ofstream(file("bad.scn")) << "load ViewerCanvas\nframes 3\nexpect text HudCanvas/Score \"Score 0\"\n";
    std::string common = "--scenes " + sh_quote(viewer_scenes()) + " --speed 20 --hold 0 --screenshot " + sh_quote(file("v.png"));
    Ran good = view("--scenario " + sh_quote(file("good.scn")) + " " + common);
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find("PASS " + file("good.scn")), std::string::npos) << good.output;
    Ran bad = view("--scenario " + sh_quote(file("bad.scn")) + " " + common);
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_NE(bad.output.find("FAIL " + file("bad.scn") + ":3:"), std::string::npos) << bad.output;
    // The verdict is on screen, over the scene: a red band along the bottom.
    Shot s;
    ASSERT_TRUE(viewer::read_png(file("v.png"), s.w, s.h, s.px));
    EXPECT_GT(s.count({0, float(s.h) - 10, float(s.w), 10}, {120 / 255.f, 20 / 255.f, 20 / 255.f, 1}, 1, 1, 25), 5000);
}

}  // namespace

// Outside a display the viewer says so in one line and fails, whatever the build has.
TEST(WindowlessViewer, WithoutADisplayViewSaysSoAndExitsOne) {
    Ran r = run("env -u DISPLAY -u WAYLAND_DISPLAY", "view --fresh");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(r.output.rfind("view: ", 0), 0u) << r.output;
}

}  // namespace viewer_test

// The window: SDL2 for the window, its events and the GL context, then one loop that feeds the
// window's input to the session, runs a frame, and draws what the engine holds.
#include <SDL.h>
// Has to come before GL/gl.h: the GL headers declare the prototypes of extension entry points only
// when this is already defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/core/random.h"
#include "engine/core/scene_loader.h"
#include "engine/core/text.h"
#include "engine/platform/platform.h"
#include "engine/scenario/scenario.h"
#include "engine/ui/ui.h"
#include "viewer/renderer.h"
#include "viewer/session.h"
#include "viewer/viewer.h"

namespace viewer {

bool available() { return true; }

// Asks the decoder for 4 channels whatever the file holds, so a grey or RGB image also arrives as
// RGBA. The pixels are copied into rgba and the decoder's own buffer is then freed; a 2 x 3 image
// gives 24 bytes. On failure rgba is left as it was.
bool read_png(const std::string& file, int& width, int& height, std::vector<unsigned char>& rgba) {
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!data) return false;
    rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The engine's names for the keys a person may press; F1 is the viewer's own (the overlay).
std::string key_name(SDL_Keycode k) {
    // Built once, on the first call. Keys in the table win; letters, digits and F2 to F12 are then
    // worked out from their distance to the first of their run, so SDLK_c gives "C" and SDLK_F5
    // gives "F" with 2 + 3. Other keys give an empty name, which handle() drops.
    static const std::map<SDL_Keycode, std::string> named = {
        {SDLK_ESCAPE, "Escape"},      {SDLK_LEFT, "LeftArrow"},     {SDLK_RIGHT, "RightArrow"},
        {SDLK_UP, "UpArrow"},         {SDLK_DOWN, "DownArrow"},     {SDLK_SPACE, "Space"},
        {SDLK_RETURN, "Return"},      {SDLK_BACKSPACE, "Backspace"}, {SDLK_TAB, "Tab"},
        {SDLK_LSHIFT, "LeftShift"},   {SDLK_RSHIFT, "RightShift"},  {SDLK_LCTRL, "LeftControl"},
        {SDLK_RCTRL, "RightControl"}, {SDLK_LALT, "LeftAlt"},       {SDLK_RALT, "RightAlt"}};
    if (auto it = named.find(k); it != named.end()) return it->second;
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return "Alpha" + std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    if (k >= SDLK_F2 && k <= SDLK_F12) return "F" + std::to_string(2 + (k - SDLK_F2));
    return {};
}

// Window events a test feeds in: "FRAME down|up|move X Y", "FRAME click X Y",
// "FRAME key down|up SDLNAME", "FRAME quit". They are pushed onto SDL's queue before that frame,
// so they travel the same way as a person's.
struct Scripted {
    // The frame is compared with play()'s loop counter, which starts at 1. Events for frame 1 or
    // lower are all pushed on the first pass.
    int frame;
    SDL_Event event;
};

// Failure is told through error, not through the result: a bad line fills it and returns the
// events read so far, so the caller has to test error before using the list.
std::vector<Scripted> read_input(const std::string& file, std::string& error) {
    std::vector<Scripted> out;
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return out;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counts skipped lines too, so the number in an error message is the line's place in the
        // file.
        ++n;
        std::istringstream words(line);
        int frame;
        std::string what;
        // A line whose first word is not a number is skipped without an error, so a comment needs
        // no special mark.
        if (!(words >> frame)) continue;  // blank lines and comments
        words >> what;
        auto bad = [&] { error = file + ":" + std::to_string(n) + ": not understood: " + line; };
        SDL_Event e{};
        if (what == "down" || what == "up" || what == "move" || what == "click") {
            float x, y;
            // The comma runs bad() for its effect on error, then returns the list.
            if (!(words >> x >> y)) return bad(), out;
            // SDL's mouse events carry whole window points, so a fraction is cut off: 10.7 becomes
            // 10.
            int ix = static_cast<int>(x), iy = static_cast<int>(y);
            if (what == "move") {
                e.type = SDL_MOUSEMOTION;
                e.motion.x = ix, e.motion.y = iy;
                out.push_back({frame, e});
                continue;
            }
            // One event value serves both halves of a click. "down" passes the first test alone,
            // "up" the second alone, and "click" both, which queues a press and then a release at
            // the same place in the same frame.
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = ix, e.button.y = iy;
            if (what != "up") {
                e.type = SDL_MOUSEBUTTONDOWN;
                out.push_back({frame, e});
            }
            if (what != "down") {
                e.type = SDL_MOUSEBUTTONUP;
                out.push_back({frame, e});
            }
        } else if (what == "wheel") {
            // "FRAME wheel X Y LINES": the pointer moves there, then the wheel turns.
            float x, y;
            int lines;
            if (!(words >> x >> y >> lines)) return bad(), out;
            // The motion event goes first because handle() places a wheel turn at the last
            // recorded pointer position, not at one carried by the wheel event.
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<int>(x), e.motion.y = static_cast<int>(y);
            out.push_back({frame, e});
            SDL_Event w{};
            w.type = SDL_MOUSEWHEEL;
            w.wheel.y = lines;
            w.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            out.push_back({frame, w});
        } else if (what == "key") {
            std::string dir, name;
            if (!(words >> dir >> name) || (dir != "down" && dir != "up")) return bad(), out;
            SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
            if (k == SDLK_UNKNOWN) return bad(), out;
            e.type = dir == "down" ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.sym = k;
            out.push_back({frame, e});
        } else if (what == "quit") {
            e.type = SDL_QUIT;
            out.push_back({frame, e});
        } else {
            return bad(), out;
        }
    }
    // Lines may be written in any frame order. The sort must be stable so that events of one frame
    // keep their file order; otherwise a click's release could come before its press.
    std::stable_sort(out.begin(), out.end(), [](const Scripted& a, const Scripted& b) { return a.frame < b.frame; });
    return out;
}

// What one drawn frame shows, kept apart from the engine so the last one can be shown again
// after a scenario's engine is gone.
struct Picture {
    // Held by value, with the scene's name as a string, so watch() can go on drawing its last
    // picture while the verdict is shown, when the scenario has already returned.
    Layout layout;
    std::vector<Shape> shapes;
    CameraView camera;
    std::string scene;
    double game_time = 0;
    float time_scale = 1;
};

// Owns the SDL window, the GL context, the ImGui context and the renderer. open() must succeed
// before anything is drawn. For each frame the caller does capture, draw, then swap; draw leaves
// the result in the back buffer so that save_png can read it first.
class Window {
public:
    bool open(const ViewOptions& o, std::string& error);
    ~Window();

    int width() const { return w_; }
    int height() const { return h_; }
    // Refreshes the drawable size and the factor from window points to pixels. With 1280 points
    // across 2560 pixels scale_x_ is 2, so a press at point 100 lands on pixel 200. A window size
    // of zero gives a factor of 1 instead of a division by zero.
    void size_from_window() {
        SDL_GL_GetDrawableSize(window_, &w_, &h_);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        scale_x_ = ww > 0 ? static_cast<float>(w_) / ww : 1;
        scale_y_ = wh > 0 ? static_cast<float>(h_) / wh : 1;
    }
    // Mouse positions come in window points; the layout is in drawable pixels (more on a HiDPI screen).
    float px(int x) const { return x * scale_x_; }
    float py(int y) const { return y * scale_y_; }

    Picture capture(engine::Engine& e, int game_w, int game_h, const Scrolls* scrolls = nullptr);
    // Draws a picture with the overlay and an optional caption box at the bottom.
    void draw(const Picture& p, const std::string& caption, bool caption_failed = false);
    bool save_png(const std::string& file);
    void swap() { SDL_GL_SwapWindow(window_); }
    // glGetString can give null, which must not reach the std::string constructor.
    std::string gl_renderer() const {
        const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return r ? r : "unknown renderer";
    }
    bool overlay = false;
    float mouse_x = -1, mouse_y = -1;  // where the pointer last was, in window pixels
    double fps = 0;

private:
    // These stay null or false until open() gets that far, and the destructor goes by them, so an
    // open() that stopped halfway is still taken down correctly.
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    ImFont* font_ = nullptr;
    int w_ = 0, h_ = 0;
    float scale_x_ = 1, scale_y_ = 1;
    bool imgui_ = false;
};

// Each step needs the ones before it: SDL, the GL attributes, the window, the context, ImGui, then
// the renderer. A failure sets error and returns false with what was made so far still held, for
// the destructor to release.
bool Window::open(const ViewOptions& o, std::string& error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Checked before SDL starts, so a machine without a display gets one plain message. Either
    // variable is enough, and one that is set but empty counts as absent.
    if ((!display || !*display) && (!wayland || !*wayland)) {
        error = "no display to open a window on (DISPLAY is not set)";
        return false;
    }
    // Without this SDL catches SIGINT and SIGTERM and turns them into SDL_QUIT events; with it,
    // Ctrl+C keeps its usual effect on the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("roboshift", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        error = std::string("cannot make an OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    // Timed runs (screenshots, frame counts) go as fast as they can; a person gets vsync.
    SDL_GL_SetSwapInterval(o.frames > 0 ? 0 : 1);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imgui_ = true;
    ImGuiIO& io = ImGui::GetIO();
    // Stops ImGui from reading or writing its settings file in the working directory.
    io.IniFilename = nullptr;
    const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Loaded at 32 pixels, the glyphs are scaled to the size each text is drawn at. Where this
    // font file is missing, ImGui's built-in font takes its place, so font_ is set either way.
    if (fs::exists(ttf)) font_ = io.Fonts->AddFontFromFileTTF(ttf, 32.f);
    if (!font_) font_ = io.Fonts->AddFontDefault();
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    ImGui_ImplOpenGL3_Init("#version 330");
    try {
        renderer_ = std::make_unique<Renderer>();
    } catch (const std::exception& ex) {
        error = ex.what();
        return false;
    }
    size_from_window();
    overlay = o.overlay;
    return true;
}

Window::~Window() {
    // Reset by hand because members are destroyed after this body has run, when the GL context
    // would already be gone. ImGui's GL backend also needs the context, so it shuts down before
    // the context is deleted.
    renderer_.reset();
    if (imgui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// Gathers what draw() needs into values. The layout is built for the window's size, while game_w
// and game_h tell which screen the game's immediate-mode items were placed on.
Picture Window::capture(engine::Engine& e, int game_w, int game_h, const Scrolls* scrolls) {
    Picture p;
    p.layout = layout_ui(e, w_, h_, scrolls);
    // The immediate-mode record is in the game's screen; the window may be another size.
    if (game_w != w_ || game_h != h_) {
        // Just the two immediate-mode kinds are rescaled, the rest being laid out for the window
        // already. With a game screen 1920 wide and a window 960 wide kx is 0.5, so an item at x
        // 400 moves to 200.
        float kx = static_cast<float>(w_) / game_w, ky = static_cast<float>(h_) / game_h;
        for (UiItem& it : p.layout.items)
            if (it.kind == UiItem::GuiTexture || it.kind == UiItem::GuiLabel) {
                it.box.x *= kx, it.box.w *= kx;
                it.box.y *= ky, it.box.h *= ky;
            }
    }
    collect_world(e, p.shapes);
    // The max keeps a window of zero height from dividing by zero.
    p.camera = camera_view(e, static_cast<float>(w_) / std::max(1, h_));
    if (engine::Scene* s = e.active_scene()) p.scene = s->name;
    p.game_time = e.time().time;
    p.time_scale = e.time().time_scale;
    return p;
}

void Window::draw(const Picture& p, const std::string& caption, bool failed) {
    // The world is drawn at once with GL, whereas the interface, caption and overlay are gathered
    // between NewFrame and Render and drawn at the end, so they come out on top of it.
    renderer_->draw_world(p.shapes, p.camera, w_, h_);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    renderer_->draw_ui(p.layout, font_);
    if (!caption.empty()) {
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        float size = std::max(14.f, p.layout.unit * 0.5f);
        // Measured with the same wrap width that AddText gets, so the box fits captions of several
        // lines. It leaves 10 pixels at each side and 8 above and below: text 20 pixels high gives
        // a box of 36.
        ImVec2 ts = font_->CalcTextSizeA(size, FLT_MAX, static_cast<float>(w_) - 20, caption.c_str());
        ImVec2 a{0, h_ - ts.y - 16}, z{static_cast<float>(w_), static_cast<float>(h_)};
        dl->AddRectFilled(a, z, failed ? IM_COL32(120, 20, 20, 255) : IM_COL32(0, 0, 0, 180));
        dl->AddText(font_, size, {10, a.y + 8}, IM_COL32(255, 255, 255, 255), caption.c_str(), nullptr,
                    static_cast<float>(w_) - 20);
    }
    if (overlay) {
        // The pivot {1, 0} puts the overlay's top right corner at this point, so it grows to the
        // left as its text gets longer.
        ImGui::SetNextWindowPos({static_cast<float>(w_) - 10, 10}, ImGuiCond_Always, {1, 0});
        ImGui::SetNextWindowBgAlpha(0.6f);
        ImGui::Begin("overlay", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
        ImGui::Text("%.1f frames per second", fps);
        ImGui::Text("scene: %s", p.scene.empty() ? "(none)" : p.scene.c_str());
        ImGui::Text("game time: %.2f s", p.game_time);
        ImGui::Text("time scale: %s", engine::to_text(p.time_scale).c_str());
        ImGui::End();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool Window::save_png(const std::string& file) {
    std::vector<unsigned char> px(static_cast<size_t>(w_) * h_ * 4);
    // Rows are packed without padding, to match the tight w_ * 4 stride used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the back buffer, so it has to run after draw and before swap; after a swap the back
    // buffer's contents are undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL's rows start at the bottom; a PNG's at the top. The window is opaque.
    std::vector<unsigned char> flipped(px.size());
    const size_t row = static_cast<size_t>(w_) * 4;
    // With 720 rows, output row 0 is read from row 719 and output row 719 from row 0.
    for (int y = 0; y < h_; ++y) std::copy_n(&px[(h_ - 1 - y) * row], row, &flipped[y * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return stbi_write_png(file.c_str(), w_, h_, 4, flipped.data(), static_cast<int>(row)) != 0;
}

// Reads one SDL event into the session; false when the window is to close.
bool handle(const SDL_Event& ev, Session* s, Window& w) {
    // ImGui sees the event first, whatever the session then makes of it. In watch() the session is
    // null: closing, resizing and F1 still work, but nothing goes to the game.
    ImGui_ImplSDL2_ProcessEvent(&ev);
    switch (ev.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) w.size_from_window();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL also reports touches as mouse events marked SDL_TOUCH_MOUSEID. They are skipped here
        // and below because the finger cases handle the same touch, which would otherwise count
        // twice.
        if (s && ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
            float x = w.px(ev.button.x), y = w.py(ev.button.y);
            ev.type == SDL_MOUSEBUTTONDOWN ? s->pointer_down(x, y) : s->pointer_up(x, y);
        }
        break;
    case SDL_MOUSEMOTION:
        // Kept in window points as SDL gives them; the wheel case scales them when it uses them,
        // so a resize in between does no harm.
        w.mouse_x = static_cast<float>(ev.motion.x), w.mouse_y = static_cast<float>(ev.motion.y);
        if (s && ev.motion.which != SDL_TOUCH_MOUSEID) s->pointer_move(w.px(ev.motion.x), w.py(ev.motion.y));
        break;
    case SDL_MOUSEWHEEL:
        if (s && ev.wheel.which != SDL_TOUCH_MOUSEID) {
            // The last motion event tells where the pointer is (a test's events never move SDL's own).
            if (w.mouse_x < 0) {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                w.mouse_x = static_cast<float>(mx), w.mouse_y = static_cast<float>(my);
            }
            float lines = static_cast<float>(ev.wheel.y);
            // A flipped wheel reports its direction reversed, so the sign is turned back to the
            // one Session::wheel expects.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
            s->wheel(w.px(static_cast<int>(w.mouse_x)), w.py(static_cast<int>(w.mouse_y)), lines);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        if (s) {
            // Finger positions run from 0 to 1 across the window, so they are multiplied by the
            // drawable size and skip px and py: 0.5 in a drawable 1280 wide is 640.
            float x = ev.tfinger.x * w.width(), y = ev.tfinger.y * w.height();
            if (ev.type == SDL_FINGERDOWN) s->pointer_down(x, y);
            else if (ev.type == SDL_FINGERUP) s->pointer_up(x, y);
            else s->pointer_move(x, y);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (ev.key.keysym.sym == SDLK_F1) {
            if (ev.type == SDL_KEYDOWN && !ev.key.repeat) w.overlay = !w.overlay;
            break;
        }
        // Held keys send repeated SDL_KEYDOWN events. Dropping them gives the session one press
        // and one release for each hold.
        if (s && !ev.key.repeat) {
            std::string name = key_name(ev.key.keysym.sym);
            if (!name.empty()) s->key(name, ev.type == SDL_KEYDOWN);
        }
        break;
    default: break;
    }
    return true;
}

struct FrameRate {
    Clock::time_point since = Clock::now();
    int frames = 0;
    double value = 0;
    void tick() {
        ++frames;
        double s = std::chrono::duration<double>(Clock::now() - since).count();
        // The commas keep the order: value is taken from frames before frames is reset.
        if (s >= 0.5) value = frames / s, frames = 0, since = Clock::now();
    }
};

// Runs the game for a person or a scripted input file. Each pass pushes the scripted events due,
// drains SDL's queue into the session, runs one engine frame, then captures and draws it. The
// layout is handed over after the frame, so input is read against the picture last shown.
int play(const ViewOptions& o, Window& w) {
    std::string error;
    std::vector<Scripted> script;
    if (!o.input_file.empty()) {
        script = read_input(o.input_file, error);
        if (!error.empty()) return std::cerr << "view: " << error << "\n", 1;
    }
    const bool recording = !o.record_file.empty();
    // Fixed frame times where the frames must be those a headless run has: recordings (so the
    // replay reaches the same end) and timed runs (screenshots a test compares).
    const bool fixed = recording || o.frames > 0;
    engine::EngineConfig cfg = o.config;
    std::string owned_data;
    if (recording || o.fresh) {
        // A replay starts from a fresh data folder and deterministic services; so does the recording.
        std::string tmpl = (fs::temp_directory_path() / "roboshift-view-XXXXXX").string();
        // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards. owned_data is
        // set in this branch alone, which is why the clean-up at the end cannot remove a data
        // folder given by the user.
        if (!::mkdtemp(tmpl.data())) return std::cerr << "view: cannot make a fresh data folder\n", 1;
        owned_data = cfg.data_dir = tmpl;
        cfg.throwaway_data = true;
    } else {
        if (cfg.data_dir.empty()) cfg.data_dir = engine::platform::default_data_dir().string();
        fs::create_directories(cfg.data_dir);
    }
    // Services act on their own for a person; for recordings and timed runs only as scenarios
    // make them, so those frames are the ones a headless run has.
    cfg.deterministic = fixed;
    int rc = 0;
    {
        // Seeded before the engine exists, so random draws from scene loading onwards follow the
        // configured seed. The engine lives in this inner block and is destroyed before its data
        // folder is removed.
        engine::random::seed(cfg.seed);
        engine::Engine e(cfg);
        engine::platform::app().set_opener([](const std::string& url) { engine::platform::open_with_desktop(url); });
        Recorder recorder(cfg.fps, cfg.seed, cfg.platform);
        Session session(e, recording ? &recorder : nullptr);
        std::string scene = o.scene.empty() ? "0" : o.scene;
        int32_t index;
        try {
            // A number from 0 up is passed as a build index with "#" in front, so an empty option
            // becomes "0" and then "#0". Other text, "-1" included, is passed on as a name.
            e.load_now(engine::parse_int(scene, index) && index >= 0 ? "#" + scene : scene);
        } catch (const engine::SceneLoadError& ex) {
            std::cerr << "view: cannot load scene " << scene << ":";
            for (auto& p : ex.problems) std::cerr << " " << p << ";";
            std::cerr << "\n";
            return 1;
        } catch (const std::exception& ex) {
            return std::cerr << "view: cannot load scene " << scene << ": " << ex.what() << "\n", 1;
        }
        // Comes before the first session.frame, since a scenario's `load` runs that frame itself.
        if (recording) recorder.load(scene);
        // The game believes its screen is the window, except while recording: the replay runs
        // headless on the default screen.
        const int game_w = recording ? engine::gui::screen_width() : w.width();
        const int game_h = recording ? engine::gui::screen_height() : w.height();
        engine::gui::set_screen_size(game_w, game_h);
        const double step = 1.0 / cfg.fps;
        session.frame(step);

        FrameRate rate;
        const auto started = Clock::now();
        auto last = Clock::now();
        double engine_time = 0;  // seconds spent in engine frames, for the figures printed at the end
        size_t next_scripted = 0;
        // n numbers the frames after the one run above. Scripted events are pushed before the
        // queue is polled, so those due at n take part in engine frame n.
        for (int n = 1;; ++n) {
            while (next_scripted < script.size() && script[next_scripted].frame <= n) SDL_PushEvent(&script[next_scripted++].event);
            bool open = true;
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) open = handle(ev, &session, w) && open;
            if (!open) break;
            // Follows resizes from frame to frame. A recording keeps the size set before the loop,
            // even when the window changes.
            if (!recording) engine::gui::set_screen_size(w.width(), w.height());
            auto now = Clock::now();
            // A real frame time is capped at a third of a second: after a stall of 2 s, as when
            // the window is dragged, the game advances by 0.33 s and does not jump.
            double dt = fixed ? step : std::min(std::chrono::duration<double>(now - last).count(), 1.0 / 3);
            last = now;
            auto engine_start = Clock::now();
            session.frame(dt);
            engine_time += std::chrono::duration<double>(Clock::now() - engine_start).count();
            if (engine::platform::app().quit_requested()) break;
            Picture p = w.capture(e, recording ? game_w : w.width(), recording ? game_h : w.height(), &session.scrolls());
            session.set_layout(p.layout);
            w.draw(p, "");
            rate.tick();
            w.fps = rate.value;
            // The screenshot is taken between draw and swap. If it cannot be written the figures
            // are still printed, but the exit status becomes 1.
            if (o.frames > 0 && n >= o.frames) {
                if (!o.screenshot_file.empty() && !w.save_png(o.screenshot_file)) {
                    std::cerr << "view: cannot write " << o.screenshot_file << "\n";
                    rc = 1;
                }
                w.swap();
                double s = std::chrono::duration<double>(Clock::now() - started).count();
                std::printf("view: %d frames in %.2f s, %.1f frames per second at %d x %d (%s); the engine's part %.2f ms a frame\n",
                            n, s, n / s, w.width(), w.height(), w.gl_renderer().c_str(), engine_time * 1000 / n);
                break;
            }
            w.swap();
            // A recording is played at the speed it will be replayed at.
            if (recording) std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n * step)));
        }
        // finish() reads the end state from the engine, so this has to stay inside the block where
        // the engine is alive.
        if (recording) {
            std::ofstream out(o.record_file, std::ios::binary | std::ios::trunc);
            out << recorder.finish(e);
            if (!out) {
                std::cerr << "view: cannot write " << o.record_file << "\n";
                rc = 1;
            }
        }
    }
    if (!owned_data.empty()) {
        // With an error code remove_all reports failure without throwing, so a folder that cannot
        // be deleted does not change the result.
        std::error_code ec;
        fs::remove_all(owned_data, ec);
    }
    return rc;
}

// Thrown out of the frame callback to stop a scenario in the middle. watch() knows it by its text,
// so this message has to arrive unchanged in the outcome.
struct Closed : std::runtime_error {
    Closed() : std::runtime_error("the window was closed") {}
};

// Plays a scenario in the window: on_command keeps the current line as the caption, and on_frame
// draws each engine frame under it and paces it. The callbacks hold references to locals here,
// which is sound because run_file is called before they go out of scope.
int watch(const ViewOptions& o, Window& w) {
    scenario::Options so;
    so.scenes_dir = o.config.scenes_dir;
    so.assets_dir = o.config.assets_dir;
    so.data_dir = o.config.data_dir;
    so.platform = o.config.platform;
    so.fps = o.config.fps;
    so.fps_given = o.fps_given;
    so.seed = o.config.seed;
    std::string caption;
    Picture last;
    FrameRate rate;
    const auto started = Clock::now();
    double played = 0;  // real seconds the scenario has run, as the engine counts them
    so.on_command = [&](int line, const std::string& text) { caption = std::to_string(line) + ": " + text; };
    so.on_frame = [&](engine::Engine& e) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (!handle(ev, nullptr, w)) throw Closed();
        last = w.capture(e, engine::gui::screen_width(), engine::gui::screen_height());
        w.draw(last, caption);
        rate.tick();
        w.fps = rate.value;
        w.swap();
        // The wait is measured from the start, not from the last frame, so small delays do not add
        // up. At speed 2, a scenario 6 s in is held until 3 s after the start; when drawing is
        // behind, sleep_until returns at once.
        played += e.time().real_delta;
        std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(played / o.speed)));
    };
    scenario::Outcome r = scenario::run_file(o.scenario_file, so);
    // The line number is left out when it is 0: "FAIL name:12: message" against "FAIL name:
    // message".
    std::string verdict = r.passed ? "PASS " + r.name
                                   : "FAIL " + r.name + (r.line ? ":" + std::to_string(r.line) : "") + ": " + r.message;
    std::cout << verdict << "\n" << (r.passed ? "1 passed, 0 failed" : "0 passed, 1 failed") << "\n" << std::flush;
    if (r.message == Closed().what()) return 1;
    // The verdict stays over the last picture for a while, or until the window closes.
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.hold));
    bool saved = false;
    // The body runs before the time is tested, so even a hold of 0 draws the verdict once and
    // gives the screenshot its chance. Once a save succeeds the file is not written again.
    do {
        SDL_Event ev;
        bool open = true;
        while (SDL_PollEvent(&ev)) open = handle(ev, nullptr, w) && open;
        if (!open) break;
        w.draw(last, verdict, !r.passed);
        if (!saved && !o.screenshot_file.empty()) saved = w.save_png(o.screenshot_file);
        w.swap();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (Clock::now() < until);
    return r.passed ? 0 : 1;
}

}  // namespace

// The window is made here and outlives the engine that play() or watch() runs. Exceptions that
// escape them become one line on standard error and status 1, and the window's destructor still
// runs.
int run(const ViewOptions& o) {
    Window w;
    std::string error;
    if (!w.open(o, error)) {
        std::cerr << "view: " << error << "\n";
        return 1;
    }
    try {
        return o.scenario_file.empty() ? play(o, w) : watch(o, w);
    } catch (const std::exception& ex) {
        std::cerr << "view: " << ex.what() << "\n";
        return 1;
    }
}

}  // namespace viewer

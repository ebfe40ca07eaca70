#include "engine/ui/ui.h"

#include "engine/core/engine.h"

namespace engine {

bool Button::can_click() const { return game_object().active_in_hierarchy() && enabled() && interactable; }

void Button::click() {
    Engine& e = engine();
    journal().add(JournalKind::Click, game_object().name, game_object().id());
    auto calls = on_click;
    for (auto& c : calls) e.invoke_bound(c);
    auto listeners = listeners_;
    for (auto& l : listeners)
        if (Component* owner = l.owner.get()) e.guarded(owner, "button listener", l.fn);
}

void Button::add_listener(Component& owner, std::function<void()> fn) { listeners_.push_back({Ref<Component>(&owner), std::move(fn)}); }

void PointerTrigger::press() {
    auto calls = pointer_down;
    for (auto& c : calls) engine().invoke_bound(c);
}

void PointerTrigger::release() {
    auto calls = pointer_up;
    for (auto& c : calls) engine().invoke_bound(c);
}

namespace gui {
namespace {
// The items of earlier passes stay allocated: a pass writes over them in place, so a steady pass
// that draws the same kinds of things reuses their strings and allocates nothing.
struct Record {
    std::vector<Item> items;
    size_t used = 0;
    Item& next() {
        if (used == items.size()) items.emplace_back();
        return items[used++];
    }
};
Record& record() {
    thread_local Record r;
    return r;
}
thread_local int g_width = 1280, g_height = 720;
}  // namespace
std::span<const Item> frame_record() { return {record().items.data(), record().used}; }
void draw_texture(Rect r, std::shared_ptr<engine::Texture> t) {
    Item& i = record().next();
    i.kind = Item::Texture;
    i.rect = r;
    i.texture = std::move(t);
    i.text.clear();
}
void label(Rect r, std::string_view text) {
    Item& i = record().next();
    i.kind = Item::Label;
    i.rect = r;
    i.texture.reset();
    i.text.assign(text);
}
void begin_pass() {
    Record& r = record();
    // Textures are let go at once, as a cleared list would; strings keep their room.
    for (size_t k = 0; k < r.used; ++k) r.items[k].texture.reset();
    r.used = 0;
}
int screen_width() { return g_width; }
int screen_height() { return g_height; }
void set_screen_size(int w, int h) {
    g_width = w;
    g_height = h;
}
namespace {
// The gui record holds one on_gui pass: the pass starts it afresh.
class GuiSubsystem final : public Subsystem {
public:
    void on_gui_begin() override { begin_pass(); }
};
const SubsystemRegistrar kRegistrar("gui", 0, [](Engine&) { return std::make_unique<GuiSubsystem>(); });
}  // namespace

}  // namespace gui

RS_REFLECT(Canvas) { r.field("sorting_order", &Canvas::sorting_order); }
RS_REFLECT(Text) {
    r.field("text", &Text::text);
    r.field("color", &Text::color);
}
RS_REFLECT(Image) {
    r.field("sprite", &Image::sprite);
    r.field("color", &Image::color);
    r.field("fill_amount", &Image::fill_amount);
}
RS_REFLECT(SpriteRenderer) {
    r.field("sprite", &SpriteRenderer::sprite);
    r.field("color", &SpriteRenderer::color);
}
RS_REFLECT(Camera) {
    r.field("field_of_view", &Camera::field_of_view);
    r.field("orthographic", &Camera::orthographic);
    r.field("orthographic_size", &Camera::orthographic_size);
}
RS_REFLECT(Button) {
    r.field("interactable", &Button::interactable);
    r.field("on_click", &Button::on_click);
    r.op("click", &Button::click);
}
RS_REFLECT(PointerTrigger) {
    r.field("pointer_down", &PointerTrigger::pointer_down);
    r.field("pointer_up", &PointerTrigger::pointer_up);
}

}  // namespace engine

/*
 * Turns the active canvases of a scene into one flat list of window-space boxes, ignoring where
 * the scene itself placed them. layout_ui derives a unit from the window size, then a single
 * Builder appends joysticks, canvases by sorting order and finally the immediate-mode record. List
 * order is paint order, so the queries search it backwards for the topmost item. Within a canvas,
 * objects get a role from their live components; loose ones are placed directly, while panels are
 * broken into rows, measured and then placed recursively. The Builder carries its free top and
 * bottom positions from one canvas to the next.
 */
#include "viewer/layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

namespace viewer {

using engine::GameObject;

// Panels take the hit although they cannot be pressed, so a dialog shields whatever lies behind
// it; labels, pictures, bars and wheels let the point through. A clip width of zero or less means
// unclipped. The result points into items and is invalid once that vector changes.
const UiItem* Layout::hit(float x, float y) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        bool takes = it->kind == UiItem::Button || it->kind == UiItem::Trigger || it->kind == UiItem::Joystick ||
                     it->kind == UiItem::Panel;
        if (takes && it->box.contains(x, y) && (it->clip.w <= 0 || it->clip.contains(x, y))) return &*it;
    }
    return nullptr;
}

// Items that do not scroll are passed over, so a label or button lying on a scrolling box does not
// keep the box from being found.
const UiItem* Layout::scroll_box(float x, float y) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->scrolls() && it->box.contains(x, y) && (it->clip.w <= 0 || it->clip.contains(x, y))) return &*it;
    return nullptr;
}

// Several items can share an object: a page adds its picture and then its column, a bar its text.
// The earliest one added is returned.
const UiItem* Layout::find(engine::ObjectId id) const {
    for (const UiItem& i : items)
        if (i.object == id) return &i;
    return nullptr;
}

namespace {

template <class T>
T* live_component(const GameObject& g) {
    // A disabled component counts as absent. Code that must still see a disabled button or trigger
    // calls get_component directly instead.
    T* c = g.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

// Images and texts must be enabled to count, but a button or trigger counts even when disabled,
// since it is still laid out and merely marked as not enabled.
bool is_widget(const GameObject& g) {
    return live_component<engine::Image>(g) || live_component<engine::Text>(g) || g.get_component<engine::Button>() ||
           g.get_component<engine::PointerTrigger>();
}

bool is_pressable(const GameObject& g) {
    return g.get_component<engine::Button>() || g.get_component<engine::PointerTrigger>();
}

// Live children that belong to this canvas (a nested canvas lays out its own children).
std::vector<GameObject*> children_of(const GameObject& g) {
    std::vector<GameObject*> out;
    for (engine::Transform* t : g.transform().children()) {
        GameObject& c = t->game_object();
        // An inactive child drops out with its whole subtree. Any Canvas component ends the
        // descent, whether enabled or not.
        if (c.active_in_hierarchy() && !c.get_component<engine::Canvas>()) out.push_back(&c);
    }
    return out;
}

// Looks through plain container objects to any depth, so a widget several levels down still makes
// its ancestors a panel or group.
bool has_widgets_below(const GameObject& g) {
    for (GameObject* c : children_of(g))
        if (is_widget(*c) || has_widgets_below(*c)) return true;
    return false;
}

// The object's own text wins, then the first text found depth first below it, and the object's
// name if there is none.
std::string caption(const GameObject& g) {
    if (auto* t = live_component<engine::Text>(g)) return t->text;
    for (GameObject* c : children_of(g)) {
        if (auto* t = live_component<engine::Text>(*c)) return t->text;
        std::string deeper = caption(*c);
        // The recursive call falls back to the child's name, so getting that name back means no
        // text was found there and the next sibling is tried.
        if (!deeper.empty() && deeper != c->name) return deeper;
    }
    return g.name;
}

// Brings an angle from 0 to 360 into the range above -180 up to 180, so 350 becomes -10 while 180
// stays 180.
float turn_of(const GameObject& g) {
    float z = g.transform().euler_angles().z;
    return z > 180 ? z - 360 : z;
}

// What a widget object is in the layout.
enum class Role { Pressable, Panel, Group, Label, Picture, Bar, Wheel, Nothing };

// A wheel's sectors are its children with 2D colliders (the prize wheels' sectors).
int sectors_of(const GameObject& g) {
    int n = 0;
    // Walks the raw children rather than children_of, so inactive sectors are counted too.
    for (engine::Transform* t : g.transform().children())
        if (t->game_object().get_component<engine::Collider2D>()) ++n;
    return n;
}

// An image without a sprite is a wheel when it has sectors or the scene calls it one.
bool is_wheel(const GameObject& g) {
    std::string name = g.name;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return sectors_of(g) > 0 || name.find("wheel") != std::string::npos || name.find("circle") != std::string::npos;
}

// The order of the tests matters. Pressable comes first, so a button with a text child stays one
// item instead of becoming a panel. The result is also a guarantee that later code dereferences
// without checking: Panel, Picture, Bar and Wheel have a live Image, and Label has a live,
// non-empty Text.
Role role_of(const GameObject& g) {
    if (is_pressable(g)) return Role::Pressable;
    bool below = has_widgets_below(g);
    auto* image = live_component<engine::Image>(g);
    if (below) return image ? Role::Panel : Role::Group;
    if (image) return image->sprite ? Role::Picture : is_wheel(g) ? Role::Wheel : Role::Bar;
    if (auto* t = live_component<engine::Text>(g); t && !t->text.empty()) return Role::Label;
    return Role::Nothing;
}

// One instance must serve all canvases of a layout, because the top and bottom positions continue
// from canvas to canvas. Only the wheel list is reset for each one.
class Builder {
public:
    Builder(Layout& out, float unit, const Scrolls* scrolls)
        : out_(out), u_(unit), font_(0.55f * unit), scrolls_(scrolls) {}

    void canvas(const GameObject& root);
    void joysticks(const engine::Engine& e);
    void immediate_record();

private:
    struct Row {
        Role role;
        std::vector<GameObject*> objects;  // several for a row of buttons
        // Starts as the natural height; place_panel may overwrite it for boxes that give way.
        float height = 0;
    };

    void collect_root(GameObject& g, std::vector<GameObject*>& pictures, std::vector<GameObject*>& tops,
                      std::vector<GameObject*>& pressables, std::vector<GameObject*>& panels);
    std::vector<Row> rows_of(const GameObject& panel, float inner_w);
    void add_rows(const GameObject& g, float inner_w, std::vector<Row>& rows);
    float panel_height(const GameObject& panel, float w);
    void place_panel(const GameObject& panel, Box box, bool stretch = false);
    void place_page(const GameObject& page);
    void pressable(const GameObject& g, Box box);
    void label(const GameObject& g, Box box);
    void picture(const GameObject& g, Box box);
    void bar(const GameObject& g, Box box);
    void wheel(const GameObject& g, Box box);
    float text_height(const std::string& text, float w) const;
    Box fit(const engine::Sprite* s, Box within) const;

    bool has_pressables(const GameObject& g);

    Layout& out_;
    float u_;
    float font_;
    // May be null, in which case every scrolling box starts at its top.
    const Scrolls* scrolls_;
    std::vector<GameObject*> wheels_;  // of the canvas being laid out
    // Reads u_, so it has to stay declared after it: members are initialised in declaration order.
    float top_y_ = 0.5f * u_;    // the next free line of the top left, over all canvases
    float bottom_x_ = -1, bottom_y_ = 0;  // the next free place of the bottom row; -1: none used
};

// Each line of the text is wrapped by length alone, and an empty line still takes one. With a font
// of 11 and a width of 112, 20 characters fit, so 45 characters need (45 + 19) / 20 = 3 lines, 3 *
// 11 * 1.35 = 44.55 high. Length is counted in bytes.
float Builder::text_height(const std::string& text, float w) const {
    // A rough measure of the font: half its height per character on average.
    int per_line = std::max(1, static_cast<int>(w / (font_ * 0.5f)));
    int lines = 0;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        size_t len = (nl == std::string::npos ? text.size() : nl) - start;
        lines += std::max<int>(1, static_cast<int>((len + per_line - 1) / per_line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines * font_ * 1.35f;
}

// The largest box of the sprite's proportions, centred in the given one. A 200 by 100 sprite
// within 300 by 300 is scaled by 1.5 to 300 by 150, 75 from the top. A missing sprite or a size of
// zero counts as 1, so a null sprite gives a square.
Box Builder::fit(const engine::Sprite* s, Box within) const {
    float sw = s && s->rect.width > 0 ? s->rect.width : 1, sh = s && s->rect.height > 0 ? s->rect.height : 1;
    float k = std::min(within.w / sw, within.h / sh);
    float w = sw * k, h = sh * k;
    return {within.x + (within.w - w) / 2, within.y + (within.h - h) / 2, w, h};
}

// The object's children get no items of their own; only their text survives, through caption. With
// both a button and a trigger present, the button decides the kind and the enabled state.
void Builder::pressable(const GameObject& g, Box box) {
    UiItem it{g.get_component<engine::Button>() ? UiItem::Button : UiItem::Trigger, box, g.id()};
    it.text = caption(g);
    it.font = font_;
    if (auto* image = live_component<engine::Image>(g)) {
        it.color = image->color;
        it.sprite = image->sprite;
        it.fill = std::clamp(image->fill_amount, 0.f, 1.f);
    }
    if (auto* t = live_component<engine::Text>(g)) it.text_color = t->color;
    if (auto* b = g.get_component<engine::Button>()) it.enabled = b->can_click();
    else it.enabled = g.get_component<engine::PointerTrigger>()->enabled();
    out_.items.push_back(std::move(it));
}

// Does nothing without a live Text, which lets picture and bar call it unconditionally to put
// their own text on top of themselves.
void Builder::label(const GameObject& g, Box box) {
    auto* t = live_component<engine::Text>(g);
    if (!t) return;
    UiItem it{UiItem::Label, box, g.id()};
    it.text = t->text;
    it.text_color = t->color;
    it.font = font_;
    out_.items.push_back(std::move(it));
}

// Needs a live Image but not a sprite: a fully filled bar at canvas level also arrives here as a
// backdrop.
void Builder::picture(const GameObject& g, Box box) {
    auto* image = live_component<engine::Image>(g);
    UiItem it{UiItem::Picture, box, g.id()};
    it.sprite = image->sprite;
    it.color = image->color;
    it.fill = std::clamp(image->fill_amount, 0.f, 1.f);
    it.angle = turn_of(g);
    out_.items.push_back(std::move(it));
    label(g, box);
}

void Builder::bar(const GameObject& g, Box box) {
    auto* image = live_component<engine::Image>(g);
    UiItem it{UiItem::Bar, box, g.id()};
    it.color = image->color;
    it.fill = std::clamp(image->fill_amount, 0.f, 1.f);
    out_.items.push_back(std::move(it));
    label(g, box);
}

// Draws in the largest centred square, so a wide row does not distort the wheel. An object
// recognised as a wheel by name alone has no sectors to count and gets 8.
void Builder::wheel(const GameObject& g, Box box) {
    auto* image = live_component<engine::Image>(g);
    float side = std::min(box.w, box.h);
    UiItem it{UiItem::Wheel, {box.cx() - side / 2, box.cy() - side / 2, side, side}, g.id()};
    it.color = image->color;
    it.angle = turn_of(g);
    it.sectors = sectors_of(g) > 0 ? sectors_of(g) : 8;
    out_.items.push_back(std::move(it));
}

// Groups dissolve, their children being sorted as if they lay directly under the canvas. Panels
// and pressables are not entered, since they handle their own contents. Each list keeps scene
// order.
void Builder::collect_root(GameObject& g, std::vector<GameObject*>& pictures, std::vector<GameObject*>& tops,
                           std::vector<GameObject*>& pressables, std::vector<GameObject*>& panels) {
    switch (role_of(g)) {
    case Role::Pressable: pressables.push_back(&g); break;
    case Role::Panel: panels.push_back(&g); break;
    case Role::Group:
        for (GameObject* c : children_of(g)) collect_root(*c, pictures, tops, pressables, panels);
        break;
    case Role::Picture: pictures.push_back(&g); break;
    case Role::Bar:
        // Full, it is a backdrop or a fader over the whole canvas; part filled, a loading bar.
        if (live_component<engine::Image>(g)->fill_amount >= 1) pictures.push_back(&g);
        else tops.push_back(&g);
        break;
    case Role::Label: tops.push_back(&g); break;
    case Role::Wheel: wheels_.push_back(&g); break;
    case Role::Nothing: break;
    }
}

// Looks only below the object, never at the object itself, and counts disabled buttons as well.
bool Builder::has_pressables(const GameObject& g) {
    for (GameObject* c : children_of(g))
        if (is_pressable(*c) || has_pressables(*c)) return true;
    return false;
}

// The order of the steps is the stacking order: backdrops, wheels, top-left items, bottom buttons,
// pages, then dialogs. Moving a step changes both what covers what and which item hit returns.
void Builder::canvas(const GameObject& root) {
    std::vector<GameObject*> pictures, tops, pressables, panels;
    wheels_.clear();
    for (GameObject* c : children_of(root)) collect_root(*c, pictures, tops, pressables, panels);
    const float W = static_cast<float>(out_.width), H = static_cast<float>(out_.height);

    // Pictures of the canvas itself fill the window (splash and consent pictures).
    for (GameObject* g : pictures) {
        const engine::Sprite* s = live_component<engine::Image>(*g)->sprite.get();
        picture(*g, s ? fit(s, {0, 0, W, H}) : Box{0, 0, W, H});
    }

    // Wheels in the middle, side by side, under the canvas's dialogs.
    if (!wheels_.empty()) {
        float n = static_cast<float>(wheels_.size());
        // At most 60% of the shorter window side, less when the wheels would not fit next to each
        // other. For three wheels in 1280 by 720 with a unit of 40, min(432, 1240 / 3 - 20) gives
        // about 393.
        float side = std::min(0.6f * std::min(W, H), (W - u_) / n - 0.5f * u_);
        float x = (W - (n * side + (n - 1) * 0.5f * u_)) / 2;
        for (GameObject* g : wheels_) {
            wheel(*g, {x, (H - side) / 2, side, side});
            x += side + 0.5f * u_;
        }
    }

    // Down the top left, continuing where the canvas before left off. A panel without anything
    // to press (a timer behind its text) sits here as a small box.
    std::vector<GameObject*> dialogs;
    // Panels moved to the top list are appended, so they come below the loose labels and bars of
    // the same canvas whatever their scene order.
    for (GameObject* g : panels)
        if (has_pressables(*g)) dialogs.push_back(g);
        else tops.push_back(g);
    for (GameObject* g : tops) {
        float w = W - u_;
        Role r = role_of(*g);
        if (r == Role::Panel) {
            // The width is capped before measuring, because the height depends on how the text
            // wraps at that width.
            w = std::min(w, 8 * u_);
            float h = panel_height(*g, w);
            place_panel(*g, {0.5f * u_, top_y_, w, h});
            top_y_ += h + 0.2f * u_;
        } else if (r == Role::Bar) {
            bar(*g, {0.5f * u_, top_y_, std::min(w, 8 * u_), 0.4f * u_});
            top_y_ += 0.7f * u_;
        } else {
            // Only labels are left in this branch, so the Text is there to dereference.
            float h = text_height(live_component<engine::Text>(*g)->text, w);
            label(*g, {0.5f * u_, top_y_, w, h});
            top_y_ += h + 0.2f * u_;
        }
    }

    // Along the bottom from the right, a row higher whenever the joystick corner is reached.
    // Placed from the right in reverse, so the row reads in scene order.
    std::reverse(pressables.begin(), pressables.end());
    const float bw = 4 * u_, bh = 1.6f * u_, gap = 0.3f * u_;
    for (GameObject* g : pressables) {
        if (bottom_x_ < 0) bottom_x_ = W - 0.5f * u_ - bw, bottom_y_ = H - 0.5f * u_ - bh;
        // The left limit keeps clear of the first joystick, which ends at 5.5 units. In a 1300 by
        // 720 window with a unit of 40, buttons go at x = 1120, 948, 776, 604, 432 and 260; the
        // next would be at 88 and starts a new row. The second test keeps a window too narrow for
        // the limit from moving up before its row holds a button.
        if (bottom_x_ < 6 * u_ && bottom_x_ < W - 0.5f * u_ - bw) {
            bottom_x_ = W - 0.5f * u_ - bw;
            bottom_y_ -= bh + gap;
        }
        pressable(*g, {bottom_x_, bottom_y_, bw, bh});
        bottom_x_ -= bw + gap;
    }

    // Dialogs side by side in the middle, over everything the canvas drew before.
    // A dialog with a picture of its own is a page: the picture beside its contents.
    for (auto it = dialogs.begin(); it != dialogs.end();) {
        // Pages are placed and removed first, so the remaining dialogs share the width only among
        // themselves and lie above the pages.
        auto* image = live_component<engine::Image>(**it);
        if (image && image->sprite) {
            place_page(**it);
            it = dialogs.erase(it);
        } else {
            ++it;
        }
    }
    if (!dialogs.empty()) {
        float n = static_cast<float>(dialogs.size());
        float pw = std::min(16 * u_, (W - u_) / n - 0.5f * u_);
        float total = n * pw + (n - 1) * 0.5f * u_;
        float px = (W - total) / 2;
        for (GameObject* g : dialogs) {
            // Contents taller than the window are cut to it here; place_panel then decides which
            // inner boxes give way.
            float ph = std::min(panel_height(*g, pw), H - u_);
            place_panel(*g, {px, (H - ph) / 2, pw, ph});
            px += pw + 0.5f * u_;
        }
    }
}

// Fills one shared list, so groups leave no trace and neighbouring pressables join one row even
// across group borders. Button, button, label, button makes three rows. A nested panel is measured
// by panel_height, which calls back into here for its own contents.
void Builder::add_rows(const GameObject& g, float inner_w, std::vector<Row>& rows) {
    for (GameObject* c : children_of(g)) {
        Role r = role_of(*c);
        switch (r) {
        case Role::Nothing: break;
        case Role::Group: add_rows(*c, inner_w, rows); break;
        case Role::Pressable:
            if (!rows.empty() && rows.back().role == Role::Pressable) rows.back().objects.push_back(c);
            else rows.push_back({r, {c}, 1.6f * u_});
            break;
        case Role::Label: rows.push_back({r, {c}, text_height(live_component<engine::Text>(*c)->text, inner_w)}); break;
        case Role::Bar: rows.push_back({r, {c}, 0.4f * u_}); break;
        case Role::Wheel: rows.push_back({r, {c}, std::min(inner_w, 8 * u_)}); break;
        case Role::Picture: {
            const engine::Sprite* s = live_component<engine::Image>(*c)->sprite.get();
            // Height over width, so a 200 by 100 sprite in a 300 wide row asks for 150, before the
            // cap of 8 units.
            float k = s && s->rect.width > 0 ? s->rect.height / s->rect.width : 1;
            rows.push_back({r, {c}, std::min(inner_w * k, 8 * u_)});
            break;
        }
        case Role::Panel: rows.push_back({r, {c}, panel_height(*c, inner_w)}); break;
        }
    }
}

std::vector<Builder::Row> Builder::rows_of(const GameObject& panel, float inner_w) {
    std::vector<Row> rows;
    add_rows(panel, inner_w, rows);
    return rows;
}

// Padding, gaps and rows must match those in place_panel; otherwise a box sized here would seem
// too small or too large there. With a unit of 20, a one-line label and a button row need 20 +
// 14.85 + 32 + 6 = 72.85.
float Builder::panel_height(const GameObject& panel, float w) {
    const float pad = 0.5f * u_, gap = 0.3f * u_;
    float h = 2 * pad;
    auto rows = rows_of(panel, w - 2 * pad);
    for (auto& r : rows) h += r.height;
    if (!rows.empty()) h += gap * static_cast<float>(rows.size() - 1);
    return h;
}

// Adds two panel items for the same object, first the picture and then the column over which the
// contents are placed.
void Builder::place_page(const GameObject& page) {
    const float W = static_cast<float>(out_.width), H = static_cast<float>(out_.height);
    // Wide windows: the picture on the left, the contents in a column on the right; tall ones:
    // the picture above, the contents below.
    Box picture_area, column;
    if (W >= H) {
        // At 1280 by 720 with a unit of 40 the column is 480 wide from x = 780, and the picture
        // area runs from 20 to 760.
        float cw = std::min(12 * u_, W / 2);
        column = {W - 0.5f * u_ - cw, 0.5f * u_, cw, H - u_};
        picture_area = {0.5f * u_, 0.5f * u_, column.x - u_, H - u_};
    } else {
        float ch = H / 2;
        column = {0.5f * u_, H - 0.5f * u_ - ch, W - u_, ch};
        picture_area = {0.5f * u_, 0.5f * u_, W - u_, column.y - u_};
    }
    auto* image = live_component<engine::Image>(page);
    UiItem back{UiItem::Panel, fit(image->sprite.get(), picture_area), page.id()};
    back.color = image->color;
    back.sprite = image->sprite;
    back.fill = std::clamp(image->fill_amount, 0.f, 1.f);
    back.angle = turn_of(page);
    out_.items.push_back(std::move(back));
    // The column is a box of its own (no sprite), so the page's contents use the rules of panels.
    size_t start = out_.items.size();
    place_panel(page, column, true);
    if (start < out_.items.size()) {
        // place_panel appends its own back before anything else, so this index is the column. It
        // copied the page's image, which must not be drawn a second time behind the contents.
        UiItem& col = out_.items[start];
        col.sprite = nullptr;
        col.color = {0.1f, 0.12f, 0.18f, 0.92f};
        col.angle = 0;
    }
}

// Appends the back, then the panel's own text, then its rows, so everything after the back's index
// belongs inside it. With stretch set, inner boxes without pressables grow to fill the height even
// when the contents already fit.
void Builder::place_panel(const GameObject& panel, Box box, bool stretch) {
    auto* image = live_component<engine::Image>(panel);
    // Kept as an index because later push_backs may move the items and leave a reference dangling.
    const size_t first = out_.items.size();
    UiItem back{UiItem::Panel, box, panel.id()};
    if (image) {
        back.color = image->color;
        back.sprite = image->sprite;
        back.fill = std::clamp(image->fill_amount, 0.f, 1.f);
    }
    out_.items.push_back(std::move(back));
    if (auto* t = live_component<engine::Text>(panel)) label(panel, {box.x, box.y, box.w, text_height(t->text, box.w)});

    const float pad = 0.5f * u_, gap = 0.3f * u_;
    const float inner_w = box.w - 2 * pad;
    std::vector<Row> rows = rows_of(panel, inner_w);
    float natural = 2 * pad;
    for (const Row& r : rows) natural += r.height;
    if (!rows.empty()) natural += gap * static_cast<float>(rows.size() - 1);

    // Boxes inside with nothing to press give way when the contents do not fit (or, stretched,
    // take up what is left), and scroll their own contents.
    std::vector<Row*> yielding;
    for (Row& r : rows)
        if (r.role == Role::Panel && !has_pressables(*r.objects[0])) yielding.push_back(&r);
    // A box sized by panel_height at this width comes out equal to its natural height; the half
    // pixel absorbs rounding.
    if (!yielding.empty() && (natural > box.h + 0.5f || stretch)) {
        float fixed = natural;
        for (Row* r : yielding) fixed -= r->height;
        // Shares out what the fixed rows leave, with one unit as the least. In a box 400 high with
        // a natural height of 600, two yielding boxes of 200 leave 200 fixed and get (400 - 200) /
        // 2 = 100 each.
        float each = std::max(u_, (box.h - fixed) / static_cast<float>(yielding.size()));
        for (Row* r : yielding) r->height = each;
        // Marks the contents as fitting, so the inner boxes take the scrolling and this one does
        // not.
        natural = box.h;
    }
    // A box with nothing to press that is still too small for its contents scrolls them.
    float scroll = 0;
    const bool scrolling = natural > box.h + 0.5f && !has_pressables(panel);
    if (scrolling) {
        float wanted = 0;
        if (scrolls_)
            if (auto at = scrolls_->find(panel.id()); at != scrolls_->end()) wanted = at->second;
        // A remembered position may be out of date after the contents or window changed. With
        // contents of 600 in a box of 400, a wanted 250 becomes 200, which shows the last row and
        // its padding.
        scroll = std::clamp(wanted, 0.f, natural - box.h);
        out_.items[first].content = natural;
        out_.items[first].scroll = scroll;
    }

    float y = box.y + pad - scroll;
    for (const Row& r : rows) {
        Box row{box.x + pad, y, inner_w, r.height};
        switch (r.role) {
        case Role::Pressable: {
            float n = static_cast<float>(r.objects.size());
            // Buttons share the row up to 5 units each and are centred. With a unit of 20 and an
            // inner width of 300, two buttons are 100 wide, span 206 and start 47 in.
            float w = std::min(5 * u_, (inner_w - (n - 1) * gap) / n);
            float x = row.x + (inner_w - (n * w + (n - 1) * gap)) / 2;
            for (GameObject* g : r.objects) {
                pressable(*g, {x, y, w, r.height});
                x += w + gap;
            }
            break;
        }
        case Role::Label: label(*r.objects[0], row); break;
        case Role::Bar: bar(*r.objects[0], row); break;
        case Role::Wheel: wheel(*r.objects[0], row); break;
        case Role::Picture: picture(*r.objects[0], fit(live_component<engine::Image>(*r.objects[0])->sprite.get(), row)); break;
        case Role::Panel: place_panel(*r.objects[0], row); break;
        default: break;
        }
        y += r.height + gap;
    }
    if (scrolling) {
        // What lies inside shows, and takes clicks, only within the box (and any box it is in).
        for (size_t i = first + 1; i < out_.items.size(); ++i) {
            Box& c = out_.items[i].clip;
            // Nested boxes were placed before this loop and may already have clipped their
            // contents; those clips are intersected with this box rather than replaced.
            if (c.w <= 0) {
                c = box;
            } else {
                float x0 = std::max(c.x, box.x), y0 = std::max(c.y, box.y);
                float x1 = std::min(c.x + c.w, box.x + box.w), y1 = std::min(c.y + c.h, box.y + box.h);
                c = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
                // A width of zero would read as unclipped, so an empty overlap keeps a tiny width
                // and no height.
                if (c.w <= 0) c.w = 0.001f, c.h = 0;  // nothing of it shows
            }
        }
    }
}

// Searches the whole scene, not just canvases, and lines the joysticks up from the bottom left. An
// object with several enabled joysticks gets a box for each.
void Builder::joysticks(const engine::Engine& e) {
    float x = 0.5f * u_;
    const float size = 5 * u_;
    e.visit_roots([&](GameObject& root) {
        std::vector<GameObject*> stack{&root};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g->active_in_hierarchy()) continue;
            for (auto* j : g->get_components<engine::VirtualJoystick>()) {
                if (!j->enabled()) continue;
                UiItem it{UiItem::Joystick, {x, static_cast<float>(out_.height) - 0.5f * u_ - size, size, size}, g->id()};
                it.text = j->joystick_name;
                it.color = {1, 1, 1, 0.35f};
                out_.items.push_back(std::move(it));
                x += size + 0.5f * u_;
            }
            auto& kids = g->transform().children();
            // Pushed in reverse so that the stack yields the children in scene order.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->game_object());
        }
    });
}

// Rectangles are taken over as they are, without scaling by the unit. Neither kind is one that hit
// accepts, so clicks pass through to the canvases below.
void Builder::immediate_record() {
    for (const engine::gui::Item& i : engine::gui::frame_record()) {
        Box b{i.rect.x, i.rect.y, i.rect.width, i.rect.height};
        if (i.kind == engine::gui::Item::Texture) {
            UiItem it{UiItem::GuiTexture, b};
            it.texture = i.texture;
            it.color = {1, 0.3f, 0.2f, 1};
            out_.items.push_back(std::move(it));
        } else {
            UiItem it{UiItem::GuiLabel, b};
            it.text = i.text;
            it.font = font_;
            out_.items.push_back(std::move(it));
        }
    }
}

}  // namespace

Layout layout_ui(const engine::Engine& e, int width, int height, const Scrolls* scrolls) {
    Layout out;
    out.width = width;
    out.height = height;
    // The window counts as 32 by 18 units, and the tighter side decides: 1280 by 720 gives 40,
    // while 320 by 100 would give about 5.6 and is raised to 8.
    out.unit = std::max(8.f, std::min(width / 32.f, height / 18.f));
    Builder builder(out, out.unit, scrolls);
    // Added first so that canvases cover the joysticks and win the hit where they overlap.
    builder.joysticks(e);

    // Canvases by sorting order, ties in scene order; a canvas inside another is a layer of its own.
    std::vector<std::pair<int32_t, GameObject*>> canvases;
    e.visit_roots([&](GameObject& root) {
        std::vector<GameObject*> stack{&root};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g->active_in_hierarchy()) continue;
            // A disabled canvas is not listed, but the walk goes on below it, so canvases nested
            // inside are still found.
            if (auto* c = live_component<engine::Canvas>(*g)) canvases.emplace_back(c->sorting_order, g);
            auto& kids = g->transform().children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->game_object());
        }
    });
    // Has to be stable: the walk collected the canvases in scene order, and that order settles
    // ties.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, g] : canvases) builder.canvas(*g);
    builder.immediate_record();
    return out;
}

}  // namespace viewer

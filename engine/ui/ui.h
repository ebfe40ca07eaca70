// UI widgets as components, and the immediate-mode pass's record.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/asset.h"

namespace engine {

class Canvas : public Component {
public:
    int32_t sorting_order = 0;
};

class Text : public Component {
public:
    std::string text;
    Color color = kWhite;
};

class Image : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = kWhite;
    float fill_amount = 1;  // 0..1
};

class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = kWhite;
};

class Camera : public Component {
public:
    float field_of_view = 60;      // degrees, vertical
    bool orthographic = false;
    float orthographic_size = 5;   // half the view's height in world units, when orthographic
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<BoundCall> on_click;  // from the scene

    // Active in hierarchy, enabled and interactable.
    bool can_click() const;
    // The bound calls in order, then the listeners added by code; each under the error boundary.
    void click();
    void add_listener(Component& owner, std::function<void()> fn);
    void remove_all_listeners() { listeners_.clear(); }

private:
    struct Listener {
        Ref<Component> owner;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
};

class PointerTrigger : public Component {
public:
    std::vector<BoundCall> pointer_down;
    std::vector<BoundCall> pointer_up;
    void press();
    void release();
};

namespace gui {

struct Item {
    enum Kind { Texture, Label } kind;
    Rect rect;
    std::shared_ptr<engine::Texture> texture;
    std::string text;
};

// What on_gui drew this frame (cleared when the pass begins).
std::span<const Item> frame_record();
void draw_texture(Rect r, std::shared_ptr<engine::Texture> t);
void label(Rect r, std::string_view text);
void begin_pass();

// The screen the game believes it draws on (pixels).
int screen_width();
int screen_height();
void set_screen_size(int w, int h);

}  // namespace gui
}  // namespace engine

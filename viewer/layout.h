// Where the viewer puts the UI on a window of a given size. Scenes carry no layout of their own,
// so the viewer places widgets by what they are (docs/viewer.md, "Layout"): canvas texts down
// the top left, canvas buttons along the bottom right, panels as centred boxes with their
// contents in a column, joysticks at the bottom left. It only reads the engine's state, needs no
// display, and the same answer serves drawing and clicking.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/media/texture.h"

namespace viewer {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;  // pixels, from the window's top left
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    float cx() const { return x + w / 2; }
    float cy() const { return y + h / 2; }
};

struct UiItem {
    enum Kind {
        Panel,       // a box behind other items; stops clicks reaching what lies below
        Picture,     // an image with a sprite
        Bar,         // an image without a sprite: a bar showing its fill amount
        Label,       // a text
        Button,      // a Button: pressed with a click
        Trigger,     // a PointerTrigger: down on press, up on release
        Joystick,    // a VirtualJoystick's pad, dragged with the mouse
        Wheel,       // a prize wheel: an image without a sprite drawn as a disc of sectors
        GuiTexture,  // the immediate-mode record
        GuiLabel,
    };
    UiItem(Kind k, Box b, engine::ObjectId id = 0) : kind(k), box(b), object(id) {}
    Kind kind;
    Box box;
    engine::ObjectId object = 0;  // the widget's scene object; 0 for the immediate-mode record
    std::string text;             // a label's text, a button's caption
    engine::Color color{1, 1, 1, 1};       // tint of a box, picture or bar
    engine::Color text_color{1, 1, 1, 1};
    std::shared_ptr<engine::Sprite> sprite;
    std::shared_ptr<engine::Texture> texture;  // GuiTexture
    float fill = 1;      // 0..1, bars and pictures (filled from the left)
    float angle = 0;     // degrees about the screen's normal, from the object's own turn about Z
    int sectors = 0;     // a wheel's sectors
    bool enabled = true; // a button or trigger that a click would reach now
    float font = 16;     // text height in pixels
    Box clip;            // when w > 0: only this part of the window shows the item or takes clicks
    float content = 0;   // a scroll box's (Panel) contents' height; more than box.h: it scrolls
    float scroll = 0;    // how far a scroll box's contents are moved up, in pixels
    bool scrolls() const { return kind == Panel && content > box.h + 0.5f; }
};

// How far each scroll box is scrolled, by its object; kept by whoever scrolls (the session).
using Scrolls = std::map<engine::ObjectId, float>;

struct Layout {
    int width = 0, height = 0;
    float unit = 0;               // the layout's grid step in pixels
    std::vector<UiItem> items;    // in drawing order: later items lie on top
    // The topmost button, trigger, joystick or panel under the point, or null. A panel answers
    // itself (and so hides what lies below it).
    const UiItem* hit(float x, float y) const;
    // The first item of the object with that id, or null.
    const UiItem* find(engine::ObjectId id) const;
    // The topmost scroll box under the point whose contents are taller than it, or null.
    const UiItem* scroll_box(float x, float y) const;
};

// Scroll offsets are clamped to each box's contents; without them every box shows its top.
Layout layout_ui(const engine::Engine& e, int width, int height, const Scrolls* scrolls = nullptr);

}  // namespace viewer

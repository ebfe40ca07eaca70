/*
 * Fits a 2D element to the screen once, at start. A background goes through ResizeSpriteToScreen,
 * which measures the sprite in world units and scales it to the camera's view; other elements have
 * only the x of their local scale or position corrected by adapt. The screen size is read at that
 * moment, so a later change of resolution has no effect until the resize is run again.
 */
#include "game/combat/MultiResGameObject.h"

#include "game/combat/camera_view.h"

namespace game {

namespace {
// x * design height / design width * W / H, left to right, as the design tools compute it.
float adapt(float x, int32_t design_w, int32_t design_h) {
    const float w = static_cast<float>(engine::gui::screen_width());
    const float h = static_cast<float>(engine::gui::screen_height());
    // Equal aspect ratios leave x unchanged. A design of 800 x 600 on a 1600 x 900 screen gives x
    // * 0.75 * 1.78, about 1.33 times x.
    return x * static_cast<float>(design_h) / static_cast<float>(design_w) * w / h;
}
}  // namespace

void MultiResGameObject::start() {
    // Only the background path uses the camera, and it needs one set.
    if (!camera) camera = main_camera();
    if (isBackground) {
        ResizeSpriteToScreen();
        return;
    }
    engine::Transform& t = transform();
    if (MultiresScale) {
        engine::Vec3 s = t.local_scale();
        s.x = adapt(s.x, DefaultScreenWidth, DefaultScreenHeight);
        t.set_local_scale(s);
    }
    if (MultiresPosition) {
        engine::Vec3 p = t.local_position();
        p.x = adapt(p.x, DefaultScreenWidth, DefaultScreenHeight);
        t.set_local_position(p);
    }
}

void MultiResGameObject::ResizeSpriteToScreen() {
    auto* renderer = get_component<engine::SpriteRenderer>();
    if (!renderer) return;
    engine::Transform& t = transform();
    // Resetting first removes the object's own earlier scale from the measurement, so repeated
    // calls give the same result and lossy_scale reflects the parents.
    t.set_local_scale(engine::Vec3::one());
    const engine::Sprite& sprite = *renderer->sprite;
    // The sprite's bounds at scale 1, times the scale the object has in the world at that point.
    const engine::Vec3 world_scale = t.lossy_scale();
    const float w = sprite.rect.width / sprite.pixels_per_unit * world_scale.x;
    const float h = sprite.rect.height / sprite.pixels_per_unit * world_scale.y;
    // The orthographic size is half the view's height. Size 5 on 1600 x 900 gives a view 10 high
    // and about 17.8 wide; a sprite 2 units wide then gets an x scale of about 8.9.
    const float view_h = 2 * orthographic_size(*camera);
    const float view_w = view_h / static_cast<float>(engine::gui::screen_height()) *
                         static_cast<float>(engine::gui::screen_width());
    t.set_local_scale({view_w / w, view_h / h, 1});
}

RS_REFLECT(MultiResGameObject) {
    r.field("MultiresPosition", &MultiResGameObject::MultiresPosition);
    r.field("MultiresScale", &MultiResGameObject::MultiresScale);
    r.field("camera", &MultiResGameObject::camera);
    r.field("DefaultScreenWidth", &MultiResGameObject::DefaultScreenWidth);
    r.field("DefaultScreenHeight", &MultiResGameObject::DefaultScreenHeight);
    r.field("isBackground", &MultiResGameObject::isBackground);
    r.op("ResizeSpriteToScreen", &MultiResGameObject::ResizeSpriteToScreen);
    // The width is a divisor in adapt, so it is checked only for settings that reach adapt.
    r.validate([](const MultiResGameObject& m, std::vector<std::string>& problems) {
        if (!m.isBackground && (m.MultiresScale || m.MultiresPosition) && m.DefaultScreenWidth <= 0)
            problems.push_back("DefaultScreenWidth: must be greater than 0");
    });
}

}  // namespace game

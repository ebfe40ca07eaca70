/*
 * Blends the colour of the one graphic on the object toward a target picked by two flags. start()
 * finds the graphic and begins a fade toward opaque white; update() then moves the colour each
 * frame while a flag is set. FadeToClear and FadeToBlack set a new speed and swap the flags, so a
 * fade can turn round midway from the colour it has reached.
 */
#include "game/menus/ScreenFader.h"

namespace game {
namespace {

constexpr engine::Color kClear{0, 0, 0, 0};
constexpr engine::Color kOpaque{1, 1, 1, 1};

engine::Color blend(engine::Color from, engine::Color to, float t) {
    // The clamp keeps a long frame from overshooting: speed 2 over 0.6 s gives 1.2, which becomes
    // 1 and lands on the target.
    t = engine::clamp01(t);
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
            from.w + (to.w - from.w) * t};
}

}  // namespace

void ScreenFader::start() {
    if (auto* image = game_object().get_component<engine::Image>())
        FadeImg = image;
    else if (auto* sprite = game_object().get_component<engine::SpriteRenderer>())
        sr = sprite;
    DoFade = false;
    UnDoFade = true;
}

void ScreenFader::update() {
    // At speed 2 a frame of 0.016 s covers 0.032 of the remaining distance.
    const float t = fadeSpeed * engine::time::real_delta();
    const bool has_sprite = game_object().get_component<engine::SpriteRenderer>() != nullptr;
    const bool has_image = game_object().get_component<engine::Image>() != nullptr;
    auto fade_toward = [&](engine::Color target) {
        if (has_sprite)
            sr->color = blend(sr->color, target, t);
        else if (has_image)
            FadeImg->color = blend(FadeImg->color, target, t);
    };
    if (DoFade) fade_toward(kClear);
    if (UnDoFade) fade_toward(kOpaque);
}

void ScreenFader::FadeToClear(float setfadespeed) {
    fadeSpeed = setfadespeed;
    DoFade = false;
    UnDoFade = true;
}

void ScreenFader::FadeToBlack(float setfadespeed) {
    fadeSpeed = setfadespeed;
    DoFade = true;
    UnDoFade = false;
}

RS_REFLECT(ScreenFader) {
    r.field("fadeSpeed", &ScreenFader::fadeSpeed);
    r.field("sr", &ScreenFader::sr);
    r.field("FadeImg", &ScreenFader::FadeImg);
    r.field("DoFade", &ScreenFader::DoFade);
    r.field("UnDoFade", &ScreenFader::UnDoFade);
    r.op("FadeToClear", &ScreenFader::FadeToClear);
    r.op("FadeToBlack", &ScreenFader::FadeToBlack);
    r.validate([](const ScreenFader& f, std::vector<std::string>& problems) {
        const bool image = f.game_object().get_component<engine::Image>() != nullptr;
        const bool sprite = f.game_object().get_component<engine::SpriteRenderer>() != nullptr;
        // Equal flags mean both or neither. start() tests for the Image first and update() for the
        // SpriteRenderer, so they agree only when exactly one is present.
        if (image == sprite)
            problems.push_back(std::string("FadeImg, sr: the object carries ") +
                               (image ? "both an Image and a SpriteRenderer" : "neither an Image nor a SpriteRenderer") +
                               "; a fader fades exactly one");
    });
}

}  // namespace game

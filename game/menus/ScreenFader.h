// Fades the full-screen image or sprite of its own object, on real time, toward transparent black
// (FadeToBlack) or opaque white (FadeToClear). Each frame moves the colour by the same fraction of
// what is left, so a fade slows down and reaches its end only in the limit.
#pragma once

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class ScreenFader : public engine::Behaviour {
public:
    float fadeSpeed = 0;  // blend fraction per second of real time; 0 holds the colour
    engine::Ref<engine::SpriteRenderer> sr;  // the object's sprite, when it has no UI image
    engine::Ref<engine::Image> FadeImg;      // the object's UI image
    bool DoFade = false;    // toward transparent black
    bool UnDoFade = false;  // toward opaque white

    void start() override;
    void update() override;

    void FadeToClear(float setfadespeed);
    void FadeToBlack(float setfadespeed);
};

}  // namespace game

// Assets are shared data known by name: audio clips, textures, sprites. Scene fields hold them by
// shared pointer; a scene file names them.
//
// Pictures as data: a texture is width x height RGBA8 pixels, rows from the top; a sprite is a
// rectangle of a texture with a pivot (0..1 of the rect) and its pixels per unit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Asset {
    explicit Asset(std::string n) : name(std::move(n)) {}
    virtual ~Asset() = default;
    std::string name;
};

struct Texture final : Asset {
    explicit Texture(std::string n, int w = 2, int h = 2) : Asset(std::move(n)), width(w), height(h) {}
    int width;
    int height;
    std::vector<uint8_t> pixels;  // width * height * 4 once loaded; may be empty for a placeholder
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Sprite final : Asset {
    Sprite(std::string n, std::shared_ptr<Texture> tex, Rect r, float pivot_x = 0.5f, float pivot_y = 0.5f,
           float ppu = 100.f)
        : Asset(std::move(n)), texture(std::move(tex)), rect(r), pivot_x(pivot_x), pivot_y(pivot_y),
          pixels_per_unit(ppu) {}
    std::shared_ptr<Texture> texture;
    Rect rect;
    float pivot_x, pivot_y;
    float pixels_per_unit;
};

struct AudioClip final : Asset {
    using Asset::Asset;
    float length = 1.f;  // seconds; clips are names headless, the length matters for `is_playing`
};

}  // namespace engine

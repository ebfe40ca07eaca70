// Pictures from packaged files: JPEG decoding (libjpeg-turbo) and sprites cut from a texture.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace engine::platform {

// Largest width or height accepted; a header claiming more is treated as damage rather than
// allocated.
inline constexpr int kMaxPictureSide = 16384;
// Largest number of pixels decoded from one picture (128 MiB of RGBA).
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 25;
// Pixels one byte of a Huffman-coded JPEG can stand for at most: every 8x8 block of the first
// component costs at least one bit. A header claiming more than its file can hold is damage.
inline constexpr int64_t kMaxPixelsPerByte = 8 * 64;

// Decodes a JPEG into `texture`: its size becomes the picture's own and its pixels RGBA8, rows
// from the top. Throws std::runtime_error for data that is not a whole, readable JPEG, or whose
// size breaks the limits above (checked before anything is allocated); the texture is then left
// as it was. Arithmetic-coded pictures are refused: their size cannot be bounded by their bytes.
void decode_jpeg(std::span<const uint8_t> data, Texture& texture);

// Encodes RGBA8 pixels (rows from the top) as a baseline JPEG; for tests and tools.
std::vector<uint8_t> encode_jpeg(const Texture& texture, int quality = 90);

// A sprite showing `rect` (in pixels) of `texture`,
// with its pivot as a fraction of the rect. Throws std::invalid_argument for an empty texture, a
// rect outside it, or pixels_per_unit <= 0.
std::shared_ptr<Sprite> make_sprite(std::shared_ptr<Texture> texture, Rect rect, float pivot_x, float pivot_y,
                                    float pixels_per_unit);

}  // namespace engine::platform

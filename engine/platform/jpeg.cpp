/*
 * Converts between JPEG data and RGBA textures with TurboJPEG, and cuts sprites out of textures.
 * Decoding reads the header first and tests size, coding and plausibility before it allocates
 * pixels. The target texture is written only after the whole picture has decoded, so a failure
 * leaves it as it was.
 */
#include "engine/platform/jpeg.h"

#include <fmt/format.h>
#include <turbojpeg.h>

#include <limits>
#include <stdexcept>

namespace engine::platform {
namespace {

// Owns a codec handle and releases it on every way out, exceptions included. Copying is off
// because two owners would destroy the same handle twice.
struct Handle {
    explicit Handle(tjhandle h) : h(h) {
        if (!h) throw std::runtime_error(fmt::format("JPEG codec unavailable: {}", tjGetErrorStr2(nullptr)));
    }
    ~Handle() { tjDestroy(h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    tjhandle h;
};

// The frame marker (0xC0 to 0xCF but for 0xC4, 0xC8 and 0xCC) of the first frame, or 0 when the
// segments before it cannot be walked; the decoder then reports what is wrong.
int frame_marker(std::span<const uint8_t> d) {
    size_t i = 2;  // after the start-of-image marker
    // Four bytes are the marker and the segment length, so the reads below stay within the data.
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF) return 0;
        const int marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        // End of image or start of scan before any frame header: there is nothing to find.
        if (marker == 0xD9 || marker == 0xDA) return 0;
        // The length is big-endian and counts its own two bytes but not the marker: FF E0 00 10 is
        // 16, so the walk moves on by 18. A length past the end simply ends the loop.
        i += 2 + ((static_cast<size_t>(d[i + 2]) << 8) | d[i + 3]);
    }
    return 0;
}

}  // namespace

void decode_jpeg(std::span<const uint8_t> data, Texture& texture) {
    if (data.empty()) throw std::runtime_error("not a JPEG picture: no data");
    // TurboJPEG takes the size as unsigned long, which has only 32 bits on some platforms.
    if (data.size() > std::numeric_limits<unsigned long>::max())
        throw std::runtime_error("JPEG picture too large");
    Handle tj(tjInitDecompress());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, data.data(), static_cast<unsigned long>(data.size()), &width, &height,
                            &subsamp, &colorspace) != 0)
        throw std::runtime_error(fmt::format("not a JPEG picture: {}", tjGetErrorStr2(tj.h)));
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        throw std::runtime_error(fmt::format("JPEG picture of unsupported size {}x{}", width, height));
    const int marker = frame_marker(data);
    // Frame markers from 0xC9 up use arithmetic coding. A result of 0 passes, leaving the verdict
    // to the decoder.
    if (marker >= 0xC9) throw std::runtime_error("arithmetic-coded JPEG pictures are not supported");
    // Widened before multiplying, so the product cannot overflow an int.
    const int64_t pixels_claimed = int64_t{width} * height;
    // Tested before the allocation, so a few bytes claiming a huge picture cost no memory.
    if (pixels_claimed > static_cast<int64_t>(data.size()) * kMaxPixelsPerByte)
        throw std::runtime_error(fmt::format("damaged JPEG picture: {} bytes cannot hold {}x{} pixels",
                                             data.size(), width, height));
    if (pixels_claimed > kMaxPicturePixels)
        throw std::runtime_error(fmt::format("JPEG picture of {}x{} pixels is over the limit of {} pixels", width,
                                             height, kMaxPicturePixels));
    // Four bytes per pixel: 640x480 takes 1,228,800 bytes. The pitch of 0 passed below means rows
    // without padding.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Stop on warnings too: a truncated or damaged picture is an error, not a half-grey texture.
    if (tjDecompress2(tj.h, data.data(), static_cast<unsigned long>(data.size()), pixels.data(), width, 0,
                      height, TJPF_RGBA, TJFLAG_STOPONWARNING) != 0)
        throw std::runtime_error(fmt::format("damaged JPEG picture: {}", tjGetErrorStr2(tj.h)));
    texture.width = width;
    texture.height = height;
    texture.pixels = std::move(pixels);
}

std::vector<uint8_t> encode_jpeg(const Texture& texture, int quality) {
    if (texture.width <= 0 || texture.height <= 0 ||
        texture.pixels.size() != static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4)
        throw std::invalid_argument("encode_jpeg: the texture has no pixels of its size");
    Handle tj(tjInitCompress());
    // Starting from null makes TurboJPEG allocate the output itself, so it has to be released with
    // tjFree.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // 4:4:4 sampling keeps the colour channels at full resolution.
    if (tjCompress2(tj.h, texture.pixels.data(), texture.width, 0, texture.height, TJPF_RGBA, &out, &size,
                    TJSAMP_444, quality, 0) != 0) {
        tjFree(out);
        throw std::runtime_error(fmt::format("JPEG encoding failed: {}", tjGetErrorStr2(tj.h)));
    }
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

std::shared_ptr<Sprite> make_sprite(std::shared_ptr<Texture> texture, Rect rect, float pivot_x, float pivot_y,
                                    float pixels_per_unit) {
    if (!texture) throw std::invalid_argument("make_sprite: no texture");
    // Written as a negation so that NaN is refused too.
    if (!(pixels_per_unit > 0)) throw std::invalid_argument("make_sprite: pixels per unit must be positive");
    // The rect may touch the far edges: in a texture 64 wide, x 32 with width 32 passes and width
    // 33 does not. NaN fails these comparisons as well.
    bool inside = rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                  rect.x + rect.width <= static_cast<float>(texture->width) &&
                  rect.y + rect.height <= static_cast<float>(texture->height);
    if (!inside)
        throw std::invalid_argument(
            fmt::format("make_sprite: rect ({}, {}, {}, {}) outside the {}x{} texture {}", rect.x, rect.y,
                        rect.width, rect.height, texture->width, texture->height, texture->name));
    // Copied beforehand because the texture pointer is moved from in the call below.
    std::string name = texture->name;
    return std::make_shared<Sprite>(std::move(name), std::move(texture), rect, pivot_x, pivot_y,
                                    pixels_per_unit);
}

}  // namespace engine::platform

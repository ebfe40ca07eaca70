// libFuzzer target for the JPEG loader: any bytes either decode into a texture of the size the
// header gave, within the limits, or throw std::runtime_error and leave the texture alone.
// With RS_FUZZ_SEEDS=DIR set, it first writes pictures of the project's own encoder there.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/platform/jpeg.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void write_seeds(const std::string& dir) {
    const struct {
        int w, h, quality;
    } sizes[] = {{1, 1, 90}, {8, 8, 50}, {17, 9, 95}, {40, 24, 75}, {64, 64, 10}};
    int n = 0;
    for (const auto& s : sizes) {
        engine::Texture t("seed", s.w, s.h);
        t.pixels.resize(static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 4);
        for (size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = static_cast<uint8_t>(i * 37 + n);
        const auto bytes = engine::platform::encode_jpeg(t, s.quality);
        std::ofstream(dir + "/seed-" + std::to_string(++n) + ".jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("RS_FUZZ_SEEDS")) write_seeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Texture t("fuzz", 3, 2);
    try {
        engine::platform::decode_jpeg({data, size}, t);
    } catch (const std::runtime_error&) {
        check(t.width == 3 && t.height == 2 && t.pixels.empty());
        return 0;
    }
    check(t.width > 0 && t.height > 0);
    check(int64_t{t.width} * t.height <= engine::platform::kMaxPicturePixels);
    check(t.pixels.size() == static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
    return 0;
}

// The files shipped in assets/: the privacy text decrypts with the build's pass phrase to exactly
// the plain text kept beside it, and the pictures are whole JPEGs of a modest size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/media/texture.h"
#include "engine/platform/jpeg.h"
#include "services/ads/cipher/passphrase.h"
#include "services/ads/cipher/string_cipher.h"

namespace {

namespace fs = std::filesystem;
const fs::path kAssets = fs::path(RS_SOURCE_DIR) / "assets";

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in) << p;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackagedFiles, PrivacyTextDecryptsWithTheBuildsPassPhraseToThePlainText) {
    const std::string plain = slurp(kAssets / "UserContent.plain.txt");
    ASSERT_FALSE(plain.empty());
    const std::string shipped = slurp(kAssets / "UserContent.txt");
    // A build configured with another pass phrase fails here rather than showing an empty
    // privacy screen: re-create the file with `make privacy-text`.
    EXPECT_EQ(EncryptStringSample::StringCipher::Decrypt(shipped, EncryptStringSample::cipher_passphrase()), plain);
}

TEST(PackagedFiles, PicturesAreWholeJpegsOfAModestSize) {
    for (const char* name : {"UserSplash.jpg", "ConsentS1.jpg", "ConsentS2.jpg"}) {
        SCOPED_TRACE(name);
        const fs::path file = kAssets / name;
        ASSERT_TRUE(fs::exists(file));
        const auto size = fs::file_size(file);
        EXPECT_GT(size, 5'000u);
        EXPECT_LT(size, 100'000u);
        const std::string bytes = slurp(file);
        engine::Texture t(name, 512, 512);
        engine::platform::decode_jpeg(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), t);
        EXPECT_EQ(t.width, 640);
        EXPECT_EQ(t.height, 360);
        // Drawn content, not a flat fill: the corners and the centre differ.
        auto px = [&](int x, int y) {
            const uint8_t* p = &t.pixels[(size_t(y) * t.width + x) * 4];
            return int(p[0]) << 16 | int(p[1]) << 8 | p[2];
        };
        EXPECT_NE(px(2, 2), px(t.width / 2, t.height / 2));
    }
}

}  // namespace

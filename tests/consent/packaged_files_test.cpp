// The files shipped in assets/: the privacy text decrypts with the build's pass phrase to exactly
// the plain text kept beside it, and the pictures are whole JPEGs of a modest size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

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

// The policy sends the player to buttons by their label ("Privacy", "Rate us"): each label it
// quotes must be one the main menu or its privacy panel shows.
TEST(PackagedFiles, PrivacyTextNamesOnlyButtonsTheMainMenuShows) {
    std::set<std::string> labels;
    auto collect = [&](auto& self, const nlohmann::json& j) -> void {
        if (j.is_object()) {
            auto t = j.find("text");
            if (t != j.end() && t->is_string()) labels.insert(t->get<std::string>());
            for (const auto& [k, v] : j.items()) self(self, v);
        } else if (j.is_array()) {
            for (const auto& v : j) self(self, v);
        }
    };
    const fs::path scenes = fs::path(RS_SOURCE_DIR) / "scenes";
    for (const fs::path& f : {scenes / "MainMenu3_389.json", scenes / "parts" / "privacy_panel.json"})
        collect(collect, nlohmann::json::parse(slurp(f)));
    ASSERT_TRUE(labels.count("Privacy"));

    const std::string plain = slurp(kAssets / "UserContent.plain.txt");
    size_t quoted = 0;
    for (size_t open = plain.find('"'); open != std::string::npos; open = plain.find('"', open + 1)) {
        const size_t close = plain.find('"', open + 1);
        ASSERT_NE(close, std::string::npos) << "unbalanced quote at " << open;
        const std::string label = plain.substr(open + 1, close - open - 1);
        EXPECT_TRUE(labels.count(label)) << '"' << label << "\" is no label of the main menu";
        ++quoted;
        open = close;
    }
    EXPECT_GT(quoted, 0u);
}

}  // namespace

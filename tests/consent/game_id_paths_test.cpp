// The stored game identifier is outside input to a path: both ways of reading the privacy text,
// and the picture loader, stay inside the packaged-assets folder, while a prefix that names a
// folder inside it works.
#include <filesystem>
#include <string>

#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "services/ads/PrivacyTextGetter.h"
#include "services/ads/Privacy_PolicyUIText.h"
#include "services/ads/cipher/passphrase.h"
#include "services/ads/cipher/string_cipher.h"
#include "tests/consent/fixture.h"

namespace {

namespace fs = std::filesystem;
using game::Privacy_PolicyUIText;
using game::PrivacyTextGetter;

constexpr const char* kEmpty = R"({"objects": []})";
constexpr const char* kScreen = R"({"objects": [
  {"name": "GameId", "components": [{"type": "GameId"}]},
  {"name": "Policy", "components": [{"type": "Text", "fields": {"text": "as the scene had it"}}]},
  {"name": "Privacy", "components": [{"type": "Privacy_PolicyUIText", "fields": {"privacyUI": ["Policy"]}}]},
  {"name": "Loading", "components": [{"type": "Image", "enabled": false}]},
  {"name": "Getter", "components": [{"type": "PrivacyTextGetter", "fields": {"G_loadingsplash": "Loading"}}]}
]})";

class GameIdPaths : public consenttest::Game {
protected:
    // Beside the assets folder: readable files a stored identifier must not reach.
    void lay_out_files() {
        const auto pass = EncryptStringSample::cipher_passphrase();
        consenttest::write_file(root() / "outside/UserContent.txt",
                                EncryptStringSample::StringCipher::Encrypt("outside text", pass));
        fs::copy_file(assets() / "UserSplash.jpg", root() / "outside/UserSplash.jpg");
        consenttest::write_file(assets() / "inner/UserContent.txt",
                                EncryptStringSample::StringCipher::Encrypt("inner text", pass));
        fs::copy_file(assets() / "UserSplash.jpg", assets() / "inner/UserSplash.jpg");
        fs::create_directory_symlink(root() / "outside", assets() / "link");
    }
};

TEST_F(GameIdPaths, ReadsStayInsideThePackagedAssetsFolder) {
    lay_out_files();
    const std::string shipped = consenttest::read_file(assets() / "UserContent.plain.txt");
    struct Row {
        const char* platform;
        const char* gameid;
        std::string text;     // the privacy text shown; "" when refused
        const char* picture;  // the splash sprite's name; none when refused
    };
    const Row rows[] = {
        {"desktop", "", shipped, "UserSplash.jpg"},
        {"android", "", shipped, "UserSplash.jpg"},
        {"desktop", "inner/", "inner text", "inner/UserSplash.jpg"},
        {"android", "inner/", "inner text", "inner/UserSplash.jpg"},
        // Out through "..", and out through a link inside the folder.
        {"desktop", "../outside/", "", nullptr},
        {"android", "../outside/", "", nullptr},
        {"desktop", "link/", "", nullptr},
        {"android", "link/", "", nullptr},
        {"desktop", "inner/../../outside/", "", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.platform) + " \"" + r.gameid + "\"");
        start({{"Start", kEmpty}, {"Screen", kScreen}}, r.platform);
        e().preset("GameId", "gameid", engine::Value(std::string(r.gameid)));
        mark();
        load("Screen");
        frames(1);  // the URL loader answers a frame later
        const bool refused = r.picture == nullptr;
        const std::string expected_text = refused ? "as the scene had it" : r.text;
        EXPECT_EQ(comp<engine::Text>("Policy").text, expected_text);
        EXPECT_EQ(Privacy_PolicyUIText::result, r.text);
        EXPECT_TRUE(Privacy_PolicyUIText::check);

        auto& getter = comp<PrivacyTextGetter>("Getter");
        e().guarded(&getter, "onloadprivacycontent", [&] { getter.onloadprivacycontent(); });
        frames(1);
        EXPECT_EQ(PrivacyTextGetter::privacy_Content, r.text);
        auto& image = comp<engine::Image>("Loading");
        if (refused) {
            EXPECT_EQ(image.sprite, nullptr);
            EXPECT_FALSE(image.enabled());
            EXPECT_EQ(getter.tempaddsprite, nullptr);
            size_t outside = 0;
            for (const auto& line : errors())
                outside += line.find("address outside the packaged-assets folder") != std::string::npos;
            for (const auto& line : logs())
                outside += line.find("filenotfoundaddress outside the packaged-assets folder") == 0;
            if (std::string(r.platform) == "desktop") {
                // The two reads made at once fail with the refusal; the getter stops before its picture.
                EXPECT_EQ(outside, 2u);
            } else {
                // The URL loader refuses both texts ("filenotfound" alone) and the picture.
                EXPECT_EQ(outside, 1u);
                EXPECT_EQ(rs_test::journal_count(engine::JournalKind::Log, "filenotfound"), 2u);
            }
        } else {
            ASSERT_NE(image.sprite, nullptr);
            EXPECT_EQ(image.sprite->name, r.picture);
            EXPECT_EQ(getter.tempaddsprite, image.sprite);
            EXPECT_TRUE(image.enabled());
        }
    }
}

TEST_F(GameIdPaths, SpriteCoversTheWholePictureAroundItsCentre) {
    start({{"Start", kEmpty}, {"Screen", kScreen}});
    load("Screen");
    auto& getter = comp<PrivacyTextGetter>("Getter");
    getter.onloadprivacycontent();
    auto& image = comp<engine::Image>("Loading");
    EXPECT_EQ(image.sprite, nullptr) << "not before the next frame";
    frames(1);
    ASSERT_NE(image.sprite, nullptr);
    const engine::Sprite& s = *image.sprite;
    ASSERT_NE(s.texture, nullptr);
    EXPECT_EQ(s.texture->width, 640);  // the picture's own size, not the 512 x 512 it started with
    EXPECT_EQ(s.texture->height, 360);
    EXPECT_EQ(s.rect.x, 0);
    EXPECT_EQ(s.rect.y, 0);
    EXPECT_EQ(s.rect.width, 640);
    EXPECT_EQ(s.rect.height, 360);
    EXPECT_EQ(s.pivot_x, 0.5f);
    EXPECT_EQ(s.pivot_y, 0.5f);
    EXPECT_EQ(s.pixels_per_unit, 128.f);
}

}  // namespace

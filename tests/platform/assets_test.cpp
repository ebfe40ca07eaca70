/*
 * Checks how packaged pictures and texts are found, loaded and turned into textures and sprites. A
 * fixture lays out a folder tree on disk with decoys beside it, and its load helper sends an
 * address through the loader and one simulated frame to get the answer. Different spellings of an
 * address must settle on the same file, and those that leave the folder end in an error. The JPEG
 * tests encode pictures in memory, then damage or relabel the bytes before decoding.
 */
#include "engine/platform/assets.h"

#include <gtest/gtest.h>

#include "engine/platform/jpeg.h"
#include "tests/platform/test_support.h"

using engine::Texture;
using engine::platform::AssetError;
using engine::platform::AssetFolder;
using engine::platform::decode_jpeg;
using engine::platform::encode_jpeg;
using engine::platform::UrlLoader;
using engine::platform::UrlRequest;
namespace fs = std::filesystem;

namespace {

// A w x h picture whose left half is red and right half blue.
std::string jpeg_bytes(int w, int h) {
    // Giving a size does not allocate pixels, so the buffer is made here with four bytes per
    // pixel. A 40 x 24 picture takes 3840 bytes, and its pixel at x 39, y 1 starts at byte 316.
    Texture t("pic", w, h);
    t.pixels.resize(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &t.pixels[static_cast<size_t>((y * w + x) * 4)];
            bool left = x < w / 2;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = 255;
        }
    auto bytes = encode_jpeg(t, 95);
    return {bytes.begin(), bytes.end()};
}

// An assets folder with a picture at the top and one under a game-identifier folder, and a
// secret beside the folder that no address may reach.
struct AssetsFixture : ::testing::Test {
    // Must stay ahead of root, whose initialiser uses it: members are built in the order they are
    // declared.
    rs_test::TempDir tmp;
    fs::path root = tmp / "assets";
    rs_test::FakeMain main;
    AssetsFixture() {
        rs_test::write_file(root / "UserSplash.jpg", jpeg_bytes(40, 24));
        rs_test::write_file(root / "g1" / "ConsentS1.jpg", jpeg_bytes(16, 8));
        rs_test::write_file(root / "UserContent.txt", "cipher text");
        rs_test::write_file(tmp / "secret.txt", "do not read");
        rs_test::write_file(tmp / "assets-other" / "x.txt", "sibling folder");
        // The link points back at the folder above, so escape/secret.txt is inside root by its
        // spelling but is the secret file by its real location.
        fs::create_directory_symlink(tmp.path(), root / "escape");
    }
    // Loads and runs frames until the answer arrives; the answer never comes in the same frame.
    UrlRequest load(AssetFolder& assets, const std::string& address) {
        // The loader lives only for this call, so the returned request must keep its answer after
        // the loader is gone.
        UrlLoader loader(assets, main.post());
        UrlRequest r = loader.load(address);
        EXPECT_FALSE(r.done()) << "the answer must arrive in a later frame";
        main.frame(1.0 / 60);
        EXPECT_TRUE(r.done());
        return r;
    }
};

}  // namespace

TEST_F(AssetsFixture, PictureIsReadAndDecodedAtItsOwnSize) {
    AssetFolder assets(root);
    struct Case {
        std::string address;
        int width, height;
    };
    // root begins with a slash, so the first form has three slashes after "file:" and the second
    // has four; both must name the same file. The last one steps out of g1 but stays inside the
    // root.
    const Case cases[] = {
        {"file://" + root.string() + "/UserSplash.jpg", 40, 24},
        {"file:///" + root.string() + "/UserSplash.jpg", 40, 24},  // the game's "file:///" + absolute path
        {root.string() + "/UserSplash.jpg", 40, 24},
        {"UserSplash.jpg", 40, 24},
        {root.string() + "/g1/ConsentS1.jpg", 16, 8},  // a game identifier naming a folder inside
        {root.string() + "/g1/../UserSplash.jpg", 40, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        UrlRequest r = load(assets, c.address);
        ASSERT_TRUE(r.ok()) << r.error();
        Texture tex("t", 512, 512);
        decode_jpeg(r.bytes(), tex);
        EXPECT_EQ(tex.width, c.width);
        EXPECT_EQ(tex.height, c.height);
        ASSERT_EQ(tex.pixels.size(), static_cast<size_t>(c.width * c.height * 4));
        // Top-left pixel red, top-right blue (JPEG is lossy: compare roughly).
        EXPECT_GT(tex.pixels[0], 200);
        EXPECT_LT(tex.pixels[2], 60);
        // Byte offset of the last pixel in the first row: for width 40 it is 39 * 4 = 156, with
        // red at 156 and blue at 158.
        size_t right = static_cast<size_t>((c.width - 1) * 4);
        EXPECT_LT(tex.pixels[right], 60);
        EXPECT_GT(tex.pixels[right + 2], 200);
    }
}

TEST_F(AssetsFixture, MissingFileAnswersAnErrorNamingTheAddress) {
    AssetFolder assets(root);
    const std::string address = "file://" + root.string() + "/NoSuch.jpg";
    UrlRequest r = load(assets, address);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "file not found: " + address);
    EXPECT_TRUE(r.bytes().empty());

    // g1 exists and lies inside the root, but a folder cannot be loaded as a file.
    UrlRequest folder = load(assets, root.string() + "/g1");
    EXPECT_FALSE(folder.ok());
}

TEST_F(AssetsFixture, AddressesOutsideTheFolderAreRefusedUnread) {
    AssetFolder assets(root);
    const std::string outside[] = {
        root.string() + "/../secret.txt",  // a game identifier holding ".."
        "file://" + root.string() + "/../secret.txt",
        "../secret.txt",
        (tmp / "secret.txt").string(),
        root.string() + "/escape/secret.txt",  // through a symbolic link
        root.string() + "-other/x.txt",        // a sibling whose name starts like the folder
        "/etc/passwd",
    };
    for (const auto& address : outside) {
        SCOPED_TRACE(address);
        EXPECT_THROW(assets.resolve(address), AssetError);
        UrlRequest r = load(assets, address);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "address outside the packaged-assets folder: " + address);
    }
    // The length 31 is given so that the string keeps its zero byte: 14 characters, the zero, then
    // 16 more. Built from the literal alone it would end at "UserSplash.jpg", which is a real
    // file, and nothing would be thrown.
    const std::string foreign[] = {"http://example.invalid/a.jpg", "file://host/etc/passwd",
                                   std::string("UserSplash.jpg\0../../secret.txt", 31)};
    for (const auto& address : foreign) {
        EXPECT_THROW(assets.read(address), AssetError) << address;
    }
}

TEST_F(AssetsFixture, RunOverridesHideOrReplacePackagedFiles) {
    AssetFolder assets(root);
    // Overrides are set by relative name and looked up below by full path, so both spellings have
    // to lead to the same entry.
    assets.remove_for_run("UserSplash.jpg");
    assets.write_for_run("g1/UserContent.txt", "replaced");  // need not exist on disk
    // An override with empty text is a present but empty file, unlike a removed one, so loading it
    // succeeds.
    assets.write_for_run("UserContent.txt", "");

    const std::string splash = "file:///" + root.string() + "/UserSplash.jpg";
    EXPECT_EQ(load(assets, splash).error(), "file not found: " + splash);
    EXPECT_EQ(load(assets, root.string() + "/g1/UserContent.txt").text(), "replaced");
    UrlRequest emptied = load(assets, "UserContent.txt");
    EXPECT_TRUE(emptied.ok());
    EXPECT_EQ(emptied.text(), "");
    EXPECT_THROW(assets.write_for_run("../secret.txt", "x"), AssetError);

    assets.clear_run_overrides();
    EXPECT_TRUE(load(assets, splash).ok());
    EXPECT_EQ(assets.read_text("UserContent.txt"), "cipher text");
}

TEST(UrlRequest, AnEmptyHandleIsNeverDoneAndNeverCrashes) {
    UrlRequest r;
    EXPECT_FALSE(r.done());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.bytes().empty());
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(r.address(), "");
}

TEST(Jpeg, DataThatIsNotAWholeJpegIsAnErrorAndLeavesTheTextureAlone) {
    std::string good = jpeg_bytes(32, 32);
    std::string corrupt = good;
    // Overwrites the second half but leaves the last two bytes, the JPEG end marker, so the file
    // still ends properly and only what lies before is bad.
    for (size_t i = good.size() / 2; i < good.size() - 2; ++i) corrupt[i] = static_cast<char>(0xFF);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "this is a privacy text, not a picture"},
        {"header only", good.substr(0, 40)},
        {"truncated", good.substr(0, good.size() / 2)},
        {"scan overwritten", corrupt},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        Texture tex("t", 512, 512);
        std::vector<uint8_t> bytes(data.begin(), data.end());
        EXPECT_THROW(decode_jpeg(bytes, tex), std::runtime_error);
        EXPECT_EQ(tex.width, 512);
        EXPECT_EQ(tex.height, 512);
        EXPECT_TRUE(tex.pixels.empty());
    }
}

// The picture with the size in its frame header replaced, and `pad` bytes after its end.
std::vector<uint8_t> claiming(const std::string& jpeg, int w, int h, size_t pad = 0) {
    std::vector<uint8_t> d(jpeg.begin(), jpeg.end());
    // Starts after the two-byte start marker and looks for FF C0, the baseline frame header. The
    // bound keeps i + 8 inside the data.
    for (size_t i = 2; i + 9 < d.size(); ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xC0) {
            // After the marker come two length bytes and one for precision, then height before
            // width, each high byte first. A height of 300 is written as 01 2C, a width of 4000 as
            // 0F A0.
            d[i + 5] = static_cast<uint8_t>(h >> 8);
            d[i + 6] = static_cast<uint8_t>(h);
            d[i + 7] = static_cast<uint8_t>(w >> 8);
            d[i + 8] = static_cast<uint8_t>(w);
            d.resize(d.size() + pad, 0);
            return d;
        }
    ADD_FAILURE() << "no frame header";
    return d;
}

TEST(Jpeg, APictureLargerThanItsFileOrTheLimitIsRefusedBeforeDecoding) {
    const std::string small = jpeg_bytes(16, 16);
    // The expected words tell which check refused the picture. 4000 x 300 is 1,200,000 pixels, too
    // many for the small file behind it. 8192 x 8192 is 67,108,864 pixels; the 200,000 added bytes
    // get it past that check, so the total limit is what stops it.
    const struct {
        const char* why;
        std::vector<uint8_t> data;
        const char* says;
    } cases[] = {
        {"a few hundred bytes claiming 16384 x 16384", claiming(small, 16384, 16384), "cannot hold"},
        {"sides under the limit, pixels over what the file holds", claiming(small, 4000, 300), "cannot hold"},
        {"padded to hold it, but over the total", claiming(small, 8192, 8192, 200'000), "over the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Texture tex("t", 2, 2);
        try {
            decode_jpeg(c.data, tex);
            ADD_FAILURE() << "decoded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(tex.width, 2);
    }
    // A plain picture of one colour packs many pixels in a byte and still decodes.
    Texture flat("flat", 1024, 1024);
    flat.pixels.assign(static_cast<size_t>(1024 * 1024 * 4), 200);
    const auto bytes = encode_jpeg(flat, 75);
    Texture out("out", 1, 1);
    ASSERT_NO_THROW(decode_jpeg(bytes, out));
    EXPECT_EQ(out.width, 1024);
}

TEST(Jpeg, SpritesCoverARectOfTheirTexture) {
    auto tex = std::make_shared<Texture>("splash", 40, 24);
    auto whole = engine::platform::make_sprite(tex, {0, 0, 40, 24}, 0.5f, 0.5f, 128.f);
    EXPECT_EQ(whole->texture, tex);
    EXPECT_EQ(whole->rect.width, 40.f);
    EXPECT_EQ(whole->rect.height, 24.f);
    EXPECT_EQ(whole->pivot_x, 0.5f);
    EXPECT_EQ(whole->pixels_per_unit, 128.f);
    EXPECT_EQ(whole->name, "splash");

    // Touches the far edges exactly, 10 + 30 = 40 and 4 + 20 = 24, and is still allowed.
    EXPECT_NO_THROW(engine::platform::make_sprite(tex, {10, 4, 30, 20}, 0, 1, 1));
    // In turn: one pixel too wide, a negative start, a right edge at 35 + 10 = 45 where the
    // texture ends at 40, and a zero width.
    const engine::Rect bad[] = {{0, 0, 41, 24}, {-1, 0, 10, 10}, {35, 0, 10, 10}, {0, 0, 0, 10}};
    for (const auto& r : bad)
        EXPECT_THROW(engine::platform::make_sprite(tex, r, 0.5f, 0.5f, 100), std::invalid_argument);
    EXPECT_THROW(engine::platform::make_sprite(nullptr, {0, 0, 1, 1}, 0.5f, 0.5f, 100),
                 std::invalid_argument);
    EXPECT_THROW(engine::platform::make_sprite(tex, {0, 0, 1, 1}, 0.5f, 0.5f, 0), std::invalid_argument);
}

/*
 * Checks the string cipher from outside through Encrypt and Decrypt, and from inside through
 * try_decrypt, which tells a failure (nullopt) from an empty plain text where Decrypt returns ""
 * for both. Encrypted text is Base64 over a 32-byte salt, a 32-byte IV and whole 32-byte blocks,
 * and the offsets and sizes below rest on that layout. Recorded vectors pin the format, while
 * hand-sealed blocks reach padding that Encrypt does not write. The choice of Rijndael
 * implementation is shared state, so a test that forces one must hand it back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "services/ads/cipher/base64.h"
#include "services/ads/cipher/passphrase.h"
#include "services/ads/cipher/pbkdf2.h"
#include "services/ads/cipher/string_cipher.h"
#include "services/ads/cipher/string_cipher_detail.h"
#include "tests/cipher/cipher_fixtures.h"

using EncryptStringSample::StringCipher;
using namespace EncryptStringSample::detail;
using cipher_test::load_vectors;

namespace {

const std::string kPass = "Mopqeruvnz7Lhbt3";

std::vector<std::uint8_t> decode(const std::string& b64) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(base64_decode(b64, bytes));
    return bytes;
}

std::string encode(const std::vector<std::uint8_t>& bytes) {
    return base64_encode(bytes.data(), bytes.size());
}

// Makes StringCipher's own calls run on one implementation for the length of a test.
class ForcedPath {
  public:
    // The destructor returns to Auto even when an assertion leaves the test early. Two of these
    // must not overlap, since the first to end would set Auto under the other.
    explicit ForcedPath(RijndaelPath p) { EXPECT_TRUE(force_rijndael_path(p)); }
    ~ForcedPath() { force_rijndael_path(RijndaelPath::Auto); }
};

class EachPath : public ::testing::TestWithParam<RijndaelPath> {
  protected:
    void SetUp() override {
        // Skipping returns before forced_ is filled, and the test body does not run. TearDown
        // still does, where resetting an empty optional has no effect.
        if (GetParam() == RijndaelPath::AesNi && !aesni_supported())
            GTEST_SKIP() << "no AES-NI on this processor";
        forced_.emplace(GetParam());
    }
    void TearDown() override { forced_.reset(); }
    std::optional<ForcedPath> forced_;
};

INSTANTIATE_TEST_SUITE_P(Paths, EachPath, ::testing::Values(RijndaelPath::Portable, RijndaelPath::AesNi),
                         [](const auto& param_info) {
                             return param_info.param == RijndaelPath::AesNi ? "AesNi" : "Portable";
                         });

TEST_P(EachPath, RecordedVectorsDecryptToTheirPlainText) {
    const auto vectors = load_vectors();
    // A short or empty load must stop here, because the loop would pass without checking anything.
    ASSERT_EQ(vectors.size(), 11u);
    for (const auto& v : vectors) {
        EXPECT_EQ(StringCipher::Decrypt(v.cipher, v.passphrase), v.plain) << v.name;
        // The empty plain text is a success, which only the inner call can show.
        EXPECT_EQ(try_decrypt(v.cipher, v.passphrase), v.plain) << v.name;
    }
}

TEST_P(EachPath, EncryptThenDecryptReturnsThePlainText) {
    std::string big;
    for (int i = 0; i < 4000; ++i)
        big += "Line " + std::to_string(i) + ": Datenschutz, конфиденциальность, 隐私.\n";
    const std::string cases[] = {
        "",
        "a",
        std::string(31, 'x'),  // pad of one byte
        std::string(32, 'y'),  // a whole block of padding
        std::string(33, 'z'),
        std::string("nul\0inside", 10),
        "Grüße, Привет, 你好, 👋🏽",
        big,
    };
    // By the size check below, 31 bytes take 31 / 32 + 1 = 1 block, 96 bytes with salt and IV,
    // while 32 bytes take 2 blocks and 128. size() counts bytes, so the non-ASCII cases fit the
    // same formula.
    for (const auto& plain : cases) {
        const std::string enc = StringCipher::Encrypt(plain, kPass);
        EXPECT_EQ(enc.find_first_of(" \t\r\n"), std::string::npos);
        // salt + IV + the text padded to whole blocks, never zero padding bytes
        EXPECT_EQ(decode(enc).size(), 64 + (plain.size() / 32 + 1) * 32) << plain.size();
        EXPECT_EQ(try_decrypt(enc, kPass), plain) << plain.size();
    }
}

TEST(StringCipher, TheTwoPathsReadEachOthersCipherText) {
    if (!aesni_supported()) GTEST_SKIP() << "no AES-NI on this processor";
    const Block256 salt{1, 2, 3}, iv{4, 5, 6};
    const std::string plain(1000, 'q');
    // A fixed salt and IV leave nothing random, so the two texts can be compared whole. 1000 bytes
    // need 32 blocks, which brings chaining into the comparison.
    const std::string a = encrypt_with(plain, kPass, salt, iv, RijndaelPath::Portable);
    const std::string b = encrypt_with(plain, kPass, salt, iv, RijndaelPath::AesNi);
    EXPECT_EQ(a, b);
    EXPECT_EQ(try_decrypt(a, kPass, RijndaelPath::AesNi), plain);
    EXPECT_EQ(try_decrypt(b, kPass, RijndaelPath::Portable), plain);
}

TEST(StringCipher, TwoEncryptionsOfOneTextDifferAndBothDecrypt) {
    const std::string plain = "Same text twice.";
    const std::string a = StringCipher::Encrypt(plain, kPass), b = StringCipher::Encrypt(plain, kPass);
    EXPECT_NE(a, b);
    const auto da = decode(a), db = decode(b);
    EXPECT_FALSE(std::equal(da.begin(), da.begin() + 32, db.begin())) << "same salt";
    EXPECT_FALSE(std::equal(da.begin() + 32, da.begin() + 64, db.begin() + 32)) << "same IV";
    EXPECT_EQ(StringCipher::Decrypt(a, kPass), plain);
    EXPECT_EQ(StringCipher::Decrypt(b, kPass), plain);
}

TEST(StringCipher, RandomEntropyIsFreshEachCall) {
    std::set<std::array<std::uint8_t, 32>> seen;
    for (int i = 0; i < 16; ++i) seen.insert(StringCipher::Generate256BitsOfRandomEntropy());
    EXPECT_EQ(seen.size(), 16u);
}

TEST(StringCipher, IllFormedUtf8IsStoredAsReplacementCharacters) {
    // The literal is split because a hex escape runs on through hex digits and would swallow the f
    // of "fine". The cut-off sequence \xE2\x82 yields one replacement character, not one for each
    // byte.
    const std::string enc = StringCipher::Encrypt(
        "ok\xFF"
        "fine\xE2\x82",
        kPass);
    EXPECT_EQ(StringCipher::Decrypt(enc, kPass),
              "ok\xEF\xBF\xBD"
              "fine\xEF\xBF\xBD");
}

TEST(StringCipher, WhiteSpaceInTheBase64TextDoesNotMatter) {
    for (const auto& v : load_vectors()) {
        std::string wrapped;  // 76-column lines with CR LF, as mail and editors wrap Base64
        for (std::size_t i = 0; i < v.cipher.size(); i += 76) wrapped += v.cipher.substr(i, 76) + "\r\n";
        std::string spaced = " \t\n";
        // += returns the string, so a space follows each '=' and breaks up the padding itself. Not
        // every vector has padding: one cipher block makes 96 bytes and no '=', two make 128 bytes
        // and one '='.
        for (char c : v.cipher) (spaced += c) += (c == '=' ? " " : "");
        spaced += "\n\n";
        EXPECT_EQ(StringCipher::Decrypt(wrapped, v.passphrase), v.plain) << v.name;
        EXPECT_EQ(StringCipher::Decrypt(spaced, v.passphrase), v.plain) << v.name;
    }
}

TEST(StringCipher, WrongPassPhraseYieldsEmptyText) {
    for (const auto& v : load_vectors()) {
        // The vectors are fixed, so these outcomes repeat on every run. With fresh salts a wrong
        // key could now and then give a last byte that passes as padding, such as 1.
        for (const std::string& wrong :
             {std::string(""), v.passphrase + "x", std::string("mopqeruvnz7Lhbt3")}) {
            EXPECT_EQ(try_decrypt(v.cipher, wrong), std::nullopt) << v.name << " with " << wrong;
        }
    }
}

TEST(StringCipher, MalformedTextYieldsEmptyText) {
    const auto vectors = load_vectors();
    const std::string good = vectors[4].cipher;  // two blocks of cipher text
    const auto bytes = decode(good);
    // Re-encodes the first n bytes, so the Base64 stays well formed and only the length is wrong.
    // n must not exceed bytes.size().
    auto take = [&](std::size_t n) { return encode({bytes.begin(), bytes.begin() + static_cast<long>(n)}); };
    struct Case {
        const char* why;
        std::string text;
    };
    // The foreign, non-ASCII, NUL and vertical tab cases insert a character: a decoder that
    // skipped it like white space would recover the good text, so nullopt proves a rejection. The
    // URL-safe case replaces one instead, which keeps the length right and leaves the alphabet as
    // the only defect.
    const Case cases[] = {
        {"empty", ""},
        {"only white space", " \r\n\t "},
        {"salt only", take(32)},
        {"IV shorter than a block", take(50)},
        {"salt and IV, no cipher text", take(64)},
        {"partial block", take(64 + 32 + 16)},
        {"one byte short", take(bytes.size() - 1)},
        {"one byte too many", encode([&] {
             auto b = bytes;
             b.push_back(0);
             return b;
         }())},
        {"foreign character", good.substr(0, 40) + "!" + good.substr(40)},
        {"URL-safe alphabet", good.substr(0, 40) + "-" + good.substr(41)},
        {"non-ASCII character", good.substr(0, 40) + "\xC3\xA9" + good.substr(40)},
        {"NUL inside", good.substr(0, 40) + std::string(1, '\0') + good.substr(40)},
        {"vertical tab is not white space here", good.substr(0, 40) + "\v" + good.substr(40)},
        {"last character missing", good.substr(0, good.size() - 1)},
        {"padding doubled", good + "="},
        {"text after padding", good + "AAAA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(try_decrypt(c.text, kPass), std::nullopt) << c.why;
        EXPECT_EQ(StringCipher::Decrypt(c.text, kPass), "") << c.why;
    }
}

// Cipher text whose last plain block is chosen freely, padding or not, under the right key.
std::string seal_raw(const std::vector<std::uint8_t>& plain_blocks) {
    const Block256 salt{9, 9, 9}, iv{7, 7, 7};
    std::uint8_t key[32];
    // The derivation has to match the one in try_decrypt. Otherwise the cases that expect nullopt
    // would pass because of a wrong key and not because of their padding.
    pbkdf2_hmac_sha1(kPass, salt.data(), salt.size(), 1000, key, sizeof key);
    std::vector<std::uint8_t> out(64 + plain_blocks.size());
    std::copy(salt.begin(), salt.end(), out.begin());
    std::copy(iv.begin(), iv.end(), out.begin() + 32);
    Rijndael256(key).cbc_encrypt(iv.data(), plain_blocks.data(), out.data() + 64, plain_blocks.size() / 32);
    return encode(out);
}

TEST(StringCipher, PaddingIsCheckedInFull) {
    // Positions count back from the end, 1 to 32: {1, 1} sets b[31], and {3, 3}, {2, 3}, {1, 3}
    // fill b[29] to b[31], leaving 29 letters. The filler 'A' is 65, above the block size, so it
    // cannot pass for a pad length.
    auto block = [](std::initializer_list<std::pair<int, std::uint8_t>> tail) {
        std::vector<std::uint8_t> b(32, 'A');
        for (auto [from_end, v] : tail) b[32 - from_end] = v;
        return b;
    };
    std::vector<std::uint8_t> full_pad(32, 32);
    std::vector<std::uint8_t> bad_full_pad = full_pad;
    // This byte lies furthest from the length byte, so a check that stops early would miss it.
    bad_full_pad[0] = 31;
    struct Case {
        const char* why;
        std::vector<std::uint8_t> block;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"one byte of padding", block({{1, 1}}), std::string(31, 'A')},
        {"three bytes", block({{3, 3}, {2, 3}, {1, 3}}), std::string(29, 'A')},
        {"a whole block", full_pad, std::string()},
        {"first byte of a whole block damaged", bad_full_pad, std::nullopt},
        {"middle byte damaged", block({{3, 3}, {2, 4}, {1, 3}}), std::nullopt},
        {"pad byte 0", block({{1, 0}}), std::nullopt},
        {"pad byte above the block size", block({{1, 33}}), std::nullopt},
        {"pad byte 0xFF", block({{1, 0xFF}}), std::nullopt},
    };
    for (const auto& c : cases) {
        for (auto p : cipher_test::paths()) {
            EXPECT_EQ(try_decrypt(seal_raw(c.block), kPass, p), c.expected)
                << c.why << ", " << cipher_test::path_name(p);
        }
    }
}

TEST(StringCipher, DamageInsideThePaddingOfARealFileIsRejected) {
    // 20 plain bytes and 12 of padding in the only block; a change of IV byte k changes plain byte k.
    const Block256 salt{3}, iv{5};
    const auto bytes = decode(encrypt_with("twenty bytes of text", kPass, salt, iv));
    auto with_iv_flip = [&](int k) {
        auto b = bytes;
        // In CBC the first plain block is the decrypted block XOR the IV, so one bit of plain byte
        // k flips: for k = 0, 't' (0x74) becomes 'u' (0x75). For k = 31 the length 12 becomes 13,
        // which bytes 20 to 30, still 12, contradict.
        b[32 + k] ^= 0x01;
        return encode(b);
    };
    EXPECT_EQ(try_decrypt(with_iv_flip(0), kPass), "uwenty bytes of text");  // a plain-text byte: no check
    EXPECT_EQ(try_decrypt(with_iv_flip(25), kPass), std::nullopt);           // middle of the padding
    EXPECT_EQ(try_decrypt(with_iv_flip(31), kPass), std::nullopt);           // the length byte
}

TEST(CipherPassphrase, CanBeReplacedAtStartUp) {
    // The phrase is shared by the whole process, so a copy is kept to put it back. EXPECT rather
    // than ASSERT lets the test reach that step after a failed check.
    const std::string built_in = EncryptStringSample::cipher_passphrase();
    EXPECT_FALSE(built_in.empty());
    EncryptStringSample::set_cipher_passphrase("another one");
    EXPECT_EQ(EncryptStringSample::cipher_passphrase(), "another one");
    EncryptStringSample::set_cipher_passphrase(built_in);
    EXPECT_EQ(EncryptStringSample::cipher_passphrase(), built_in);
}

}  // namespace

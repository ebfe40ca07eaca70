/*
 * Tests the cipher's building blocks one by one: Base64, key derivation, the block cipher with its
 * CBC mode, and UTF-8 repair. Expected results come from fixed tables, from OpenSSL, or from
 * running two implementations on the same input. Random data comes from generators with fixed
 * seeds, so a failing case repeats on the next run. The cipher tests loop over the paths this
 * processor supports, and the last of them changes a process-wide choice and sets it back to Auto.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "services/ads/cipher/base64.h"
#include "services/ads/cipher/pbkdf2.h"
#include "services/ads/cipher/rijndael256.h"
#include "services/ads/cipher/utf8.h"
#include "tests/cipher/cipher_fixtures.h"

using namespace EncryptStringSample::detail;
using cipher_test::from_hex;
using cipher_test::to_hex;

namespace {

// Uses the low eight bits of one draw per byte. An extra call in a test shifts the data of all
// later calls on the same generator.
std::vector<std::uint8_t> random_bytes(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// ---- Base64 ----------------------------------------------------------------------------------

TEST(Base64, DecodesValidTextAndRejectsTheRest) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    };
    // "Zg==" traced: Z is 25 and g is 32, bits 011001 100000; the first eight are 0x66, "f", and
    // four zero bits are left over. In "Zh==" h is 33, which changes only those left-over bits, so
    // the byte is the same.
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYmFy", "foobar"},
        {"+/+/", "\xfb\xff\xbf"},
        {" Z m\t9\r\nv ", "foo"},
        {"Zg= =\n", "f"},       // white space even between the padding characters
        {"Zh==", "f"},          // unused low bits set: accepted
        {"Zg=", std::nullopt},  // padding missing
        {"Zg", std::nullopt},   // length not a multiple of four
        {"Zm9", std::nullopt},
        {"Zg===", std::nullopt},  // padding too long
        {"Z===", std::nullopt},
        {"====", std::nullopt},
        {"=", std::nullopt},
        {"Zm9v=", std::nullopt},
        {"Zg==Zg==", std::nullopt},  // data after padding
        {"Zm=v", std::nullopt},
        {"Zm9v\f", std::nullopt},  // only space, tab, LF and CR count as white space
        {"Zm-v", std::nullopt},
        {"Zm_v", std::nullopt},
        {std::string("Zm9v\0", 5), std::nullopt},
        {"Zm9v\x80", std::nullopt},
    };
    for (const auto& c : cases) {
        // Starts with stale bytes, so a decoder that appended to the output, or left it alone for
        // empty text, would fail here.
        std::vector<std::uint8_t> out{1, 2, 3};
        const bool ok = base64_decode(c.text, out);
        EXPECT_EQ(ok, c.bytes.has_value()) << "'" << c.text << "'";
        // The output is compared only on success; the table promises nothing about its contents
        // after a refusal.
        if (ok && c.bytes) {
            EXPECT_EQ(std::string(out.begin(), out.end()), *c.bytes) << "'" << c.text << "'";
        }
    }
}

TEST(Base64, EncodesLikeOpenSslAndDecodesBack) {
    std::mt19937 rng(7);
    for (std::size_t n = 0; n < 100; ++n) {
        const auto data = random_bytes(rng, n);
        const std::string ours = base64_encode(data.data(), data.size());
        // EVP_EncodeBlock also writes a terminating zero, which its return value leaves out. For n
        // = 4 the buffer is 4 * 2 + 1 = 9 characters and the call returns 8.
        std::string theirs(4 * ((n + 2) / 3) + 1, '\0');
        theirs.resize(static_cast<std::size_t>(EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(theirs.data()), data.data(), static_cast<int>(n))));
        EXPECT_EQ(ours, theirs) << n;
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(base64_decode(ours, back)) << n;
        EXPECT_EQ(back, data) << n;
    }
}

TEST(Base64, LongRunsAreCheckedCharacterByCharacter) {
    // Long enough for the sixteen-character steps; every position gets every byte value.
    std::mt19937 rng(3);
    // 48 bytes are sixteen whole groups of three, so the text has 64 digits and no padding, and
    // one changed character affects a single digit.
    const auto data = random_bytes(rng, 48);
    const std::string good = base64_encode(data.data(), data.size());
    ASSERT_EQ(good.size(), 64u);
    std::vector<std::uint8_t> out;
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        for (int c = 0; c < 256; ++c) {
            std::string text = good;
            text[pos] = static_cast<char>(c);
            // The limit of 128 keeps a locale's own letters out of the set that isalnum accepts.
            const bool digit = (c < 128 && std::isalnum(c)) || c == '+' || c == '/';
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (space) text += "A";  // keeps the number of digits a multiple of four
            const bool ok = base64_decode(text, out);
            // At the last position 63 digits and one "=" form a valid ending of two bytes. One
            // place earlier the "=" is followed by a digit, which is data after padding.
            const bool last_as_pad = c == '=' && pos == good.size() - 1;  // three digits and "="
            ASSERT_EQ(ok, digit || space || last_as_pad) << "byte " << c << " at " << pos;
            // The decoded bytes are known only when the character put in is the one that was
            // there; other digits are tested for acceptance alone.
            if (c == good[pos]) {
                EXPECT_EQ(out, data);
            }
        }
    }
    // Sizes around the sixteen-character steps, and line breaks within them.
    for (std::size_t n = 0; n < 200; ++n) {
        const auto bytes = random_bytes(rng, n);
        const std::string b64 = base64_encode(bytes.data(), bytes.size());
        std::string wrapped;
        // 19 is not a multiple of four, so the breaks fall at different places within a group:
        // after 19, 38 and 57 digits they come behind its third, second and first digit.
        for (std::size_t i = 0; i < b64.size(); i += 19) wrapped += b64.substr(i, 19) + "\n";
        for (const std::string& text : {b64, wrapped}) {
            ASSERT_TRUE(base64_decode(text, out)) << n;
            EXPECT_EQ(out, bytes) << n;
        }
    }
}

// ---- PBKDF2-HMAC-SHA1 ------------------------------------------------------------------------

TEST(Pbkdf2, KnownAnswersOfRfc6070) {
    struct Case {
        std::string password, salt;
        std::uint32_t iterations;
        const char* hex;
    };
    // The output lengths matter as well: 20 bytes are one SHA-1 digest, 25 need a second one cut
    // short, and 16 cut the first. The strings with a zero byte carry explicit lengths, since a
    // plain literal would end at that byte.
    const Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        const auto expected = from_hex(c.hex);
        std::vector<std::uint8_t> out(expected.size());
        pbkdf2_hmac_sha1(c.password, reinterpret_cast<const std::uint8_t*>(c.salt.data()), c.salt.size(),
                         c.iterations, out.data(), out.size());
        EXPECT_EQ(to_hex(out.data(), out.size()), c.hex) << c.password << " " << c.iterations;
    }
}

TEST(Pbkdf2, EqualsOpenSsl) {
    std::mt19937 rng(11);
    struct Case {
        std::string password;
        std::size_t salt, out;
        std::uint32_t iterations;
    };
    // HMAC-SHA1 works on 64-byte blocks, so keys of 64 and 65 bytes sit on either side of the
    // point where the key is hashed. An output of 65 bytes takes three whole digests and five
    // bytes of a fourth.
    const Case cases[] = {
        {"Mopqeruvnz7Lhbt3", 32, 32, 1000},  // what the privacy text uses
        {"", 32, 32, 1000},
        {std::string(64, 'k'), 32, 32, 1000},  // a key that fills the HMAC block exactly
        {std::string(65, 'k'), 32, 32, 1000},  // longer keys are hashed first
        {"correct horse battery staple", 0, 20, 1},
        {"x", 7, 65, 3},  // output not a whole number of digests
    };
    for (const auto& c : cases) {
        const auto salt = random_bytes(rng, c.salt);
        std::vector<std::uint8_t> ours(c.out), theirs(c.out);
        pbkdf2_hmac_sha1(c.password, salt.data(), salt.size(), c.iterations, ours.data(), ours.size());
        // OpenSSL returns 1 for success; without this check a failed call would leave zeros to
        // compare with.
        ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(c.password.data(), static_cast<int>(c.password.size()), salt.data(),
                                         static_cast<int>(salt.size()), static_cast<int>(c.iterations),
                                         static_cast<int>(theirs.size()), theirs.data()),
                  1);
        EXPECT_EQ(ours, theirs) << c.password.size() << " " << c.iterations;
    }
}

// ---- Rijndael-256 ----------------------------------------------------------------------------

TEST(Rijndael256, KnownAnswer) {
    // Key 00 01 .. 1f, block 00 11 22 .. (i * 0x11 mod 256), 14 rounds.
    std::uint8_t key[32], block[32], out[32], back[32];
    for (int i = 0; i < 32; ++i) {
        key[i] = static_cast<std::uint8_t>(i);
        // The cast wraps from i = 16 on: 16 * 0x11 is 0x110, stored as 0x10, so the second half of
        // the block differs from the first.
        block[i] = static_cast<std::uint8_t>(i * 0x11);
    }
    for (auto p : cipher_test::paths()) {
        const Rijndael256 c(key, p);
        // Confirms that the requested path is the one in use; a silent fall-back would test the
        // portable code twice.
        ASSERT_EQ(c.path(), p);
        c.encrypt_block(block, out);
        EXPECT_EQ(to_hex(out, 32), "288fa9d23d00d9dc0a39b33fa92867c6488b5e0f18a6f74c072078ec815462e6")
            << cipher_test::path_name(p);
        c.decrypt_block(out, back);
        EXPECT_EQ(to_hex(back, 32), to_hex(block, 32)) << cipher_test::path_name(p);
    }
}

TEST(Rijndael256, AesNiMatchesPortableOnRandomBlocks) {
    if (!aesni_supported()) GTEST_SKIP() << "no AES-NI on this processor";
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        const auto key = random_bytes(rng, 32), block = random_bytes(rng, 32);
        const Rijndael256 portable(key.data(), RijndaelPath::Portable), fast(key.data(), RijndaelPath::AesNi);
        std::uint8_t a[32], b[32];
        portable.encrypt_block(block.data(), a);
        fast.encrypt_block(block.data(), b);
        ASSERT_EQ(to_hex(a, 32), to_hex(b, 32)) << "encrypt, round " << round;
        // Decrypts the random block itself, not the result above. Any 32 bytes are a possible
        // cipher block, so the two inverses are compared without depending on encryption.
        portable.decrypt_block(block.data(), a);
        fast.decrypt_block(block.data(), b);
        ASSERT_EQ(to_hex(a, 32), to_hex(b, 32)) << "decrypt, round " << round;
    }
}

TEST(Rijndael256, CbcOfEveryPathAgreesInPlaceAndOutOfPlace) {
    std::mt19937 rng(9);
    const auto key = random_bytes(rng, 32), iv = random_bytes(rng, 32);
    // Block counts around the four blocks the AES-NI path decrypts side by side.
    for (std::size_t blocks : {1u, 3u, 4u, 5u, 8u, 9u, 40u}) {
        const auto plain = random_bytes(rng, blocks * 32);
        std::vector<std::uint8_t> reference;
        for (auto p : cipher_test::paths()) {
            const Rijndael256 c(key.data(), p);
            std::vector<std::uint8_t> enc(plain.size()), dec(plain.size());
            c.cbc_encrypt(iv.data(), plain.data(), enc.data(), blocks);
            // The first path in the list, the portable one, sets the reference that later paths
            // have to match.
            if (reference.empty()) reference = enc;
            EXPECT_EQ(enc, reference) << cipher_test::path_name(p) << " " << blocks;
            c.cbc_decrypt(iv.data(), enc.data(), dec.data(), blocks);
            EXPECT_EQ(dec, plain) << cipher_test::path_name(p) << " " << blocks;
            auto inplace = enc;
            // In CBC each plain block needs the cipher block before it. In place, that block has
            // already been overwritten, so the implementation has to keep a copy.
            c.cbc_decrypt(iv.data(), inplace.data(), inplace.data(), blocks);
            EXPECT_EQ(inplace, plain) << cipher_test::path_name(p) << " in place " << blocks;
            c.cbc_encrypt(iv.data(), inplace.data(), inplace.data(), blocks);
            EXPECT_EQ(inplace, enc) << cipher_test::path_name(p) << " in place " << blocks;
            // Plain text moving down over a 64-byte header, as the file decrypt does.
            std::vector<std::uint8_t> shifted(64 + enc.size(), 0xAA);
            std::copy(enc.begin(), enc.end(), shifted.begin() + 64);
            // The output starts two blocks before the input. When four blocks are decrypted
            // together, the last two land on cipher blocks 0 and 1, so all four must be read
            // before any is written.
            c.cbc_decrypt(iv.data(), shifted.data() + 64, shifted.data(), blocks);
            // Drops the last 64 bytes, which are left-over cipher text beyond the end of the moved
            // plain text.
            shifted.resize(plain.size());
            EXPECT_EQ(shifted, plain) << cipher_test::path_name(p) << " moved down " << blocks;
        }
    }
}

TEST(Rijndael256, ForcedPathSteersAutoAndRefusesMissingHardware) {
    const std::uint8_t key[32] = {};
    // Portable is forced first, so that a refused request for AES-NI can be seen to leave the
    // earlier choice in force.
    ASSERT_TRUE(force_rijndael_path(RijndaelPath::Portable));
    EXPECT_EQ(Rijndael256(key).path(), RijndaelPath::Portable);
    EXPECT_EQ(force_rijndael_path(RijndaelPath::AesNi), aesni_supported());
    EXPECT_EQ(Rijndael256(key).path(), aesni_supported() ? RijndaelPath::AesNi : RijndaelPath::Portable);
    // The choice outlives this test, so it goes back to Auto for whatever runs later in the
    // process.
    ASSERT_TRUE(force_rijndael_path(RijndaelPath::Auto));
    EXPECT_EQ(selected_rijndael_path(), aesni_supported() ? RijndaelPath::AesNi : RijndaelPath::Portable);
}

// ---- UTF-8 -----------------------------------------------------------------------------------

TEST(Utf8, IllFormedSequencesBecomeOneReplacementEach) {
    const std::string R = "\xEF\xBF\xBD";
    const std::string ascii16 = "0123456789abcdef";  // to get past the eight-byte ASCII steps
    struct Case {
        std::string in, out;
    };
    // A replacement covers the longest prefix that could still have become a character. E2 82 is
    // such a prefix, so it gives one; after E0 the second byte must be at least A0, so in E0 80 AF
    // the prefix is E0 alone and each of the three bytes gives its own. Some literals are split
    // because a hex escape takes in every hex digit after it: "\x82A" would be one escape.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8B", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8B"},  // é € 👋
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"\xEF\xBB\xBF"
         "bom",
         "\xEF\xBB\xBF"
         "bom"},  // a byte-order mark is text like any other
        {"\xFF", R},
        {"\x80", R},
        {"\xC0\xAF", R + R},                  // overlong "/": C0 can never start a sequence
        {"\xE0\x80\xAF", R + R + R},          // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},          // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF5\x80", R + R},
        {"\xE2\x82", R},  // cut off at the end: one replacement
        {"\xE2\x82"
         "A",
         R + "A"},
        {"\xF0\x9F\x91"
         "x\xF0\x9F\x91\x8B",
         R + "x\xF0\x9F\x91\x8B"},
        {ascii16 + "\xC3" + ascii16, ascii16 + R + ascii16},
        {ascii16 + "\xC3\xA9", ascii16 + "\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
}

}  // namespace

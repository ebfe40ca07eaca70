/*
 * Turns text into Base64 of salt, IV and CBC cipher text, and back again. Encryption cleans the
 * text to valid UTF-8, pads it, encrypts it behind the 64-byte header and encodes the whole;
 * decryption reverses this inside one buffer. The key comes from the pass phrase and the salt
 * stored in the message, so it has to be derived anew for each salt. Internal decryption reports
 * failure as nullopt and does not throw, which the public Decrypt turns into an empty string,
 * while encryption lets exceptions through.
 */
#include "services/ads/cipher/string_cipher.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "services/ads/cipher/base64.h"
#include "services/ads/cipher/pbkdf2.h"
#include "services/ads/cipher/string_cipher_detail.h"
#include "services/ads/cipher/utf8.h"

namespace EncryptStringSample {
namespace detail {
namespace {

constexpr std::size_t kSalt = 32, kIv = 32, kHeader = kSalt + kIv;
// One Keysize sets both key and block length, so the cipher's two constants must both match it.
static_assert(StringCipher::Keysize / 8 == kRijndaelKey && StringCipher::Keysize / 8 == kRijndaelBlock);

// Holds a derived key for one scope and wipes it on exit. Copying is disabled so that no second
// copy of the key is left behind.
struct Key {
    std::uint8_t bytes[kRijndaelKey];
    Key(std::string_view pass, const std::uint8_t* salt) {
        pbkdf2_hmac_sha1(pass, salt, kSalt, StringCipher::DerivationIterations, bytes, sizeof bytes);
    }
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

// Length of the PKCS #7 padding at the end of `last` (one block), or 0 when it is not valid.
// Looks at every byte of the block whatever the pad length, so the time taken does not depend on
// where the padding goes wrong.
std::size_t padding_length(const std::uint8_t* last) {
    const unsigned pad = last[kRijndaelBlock - 1];
    // Faults are collected in bad instead of returning early. A pad of 5 makes the mask all ones
    // for i = 0 to 4 and zero for the rest, so only those five bytes must equal 5.
    unsigned bad = static_cast<unsigned>(pad == 0) | static_cast<unsigned>(pad > kRijndaelBlock);
    for (unsigned i = 0; i < kRijndaelBlock; ++i) {
        // All ones when byte i from the end belongs to the padding.
        const unsigned in_pad = 0u - static_cast<unsigned>(i < pad);
        bad |= (last[kRijndaelBlock - 1 - i] ^ pad) & in_pad;
    }
    return bad ? 0 : pad;
}

// `buf` holds exactly the decoded file. The plain text is decrypted in place to the front of it,
// over salt and IV, so the whole decrypt needs this one allocation.
std::optional<std::string> open_in_place(std::string buf, const std::uint8_t key[kRijndaelKey],
                                         RijndaelPath path) {
    const std::size_t size = buf.size();
    // At least one block must follow the header, since even an empty text is padded to a full one.
    // The smallest valid size is therefore 96 bytes.
    if (size <= kHeader || (size - kHeader) % kRijndaelBlock != 0) return std::nullopt;
    const std::size_t n = size - kHeader;
    auto* bytes = reinterpret_cast<std::uint8_t*>(buf.data());
    std::uint8_t iv[kIv];
    // The IV needs its own copy: the second decrypted block is written over bytes 32 to 63, where
    // it was stored.
    std::memcpy(iv, bytes + kSalt, kIv);
    // Output runs 64 bytes behind input, the overlap cbc_decrypt allows.
    Rijndael256(key, path).cbc_decrypt(iv, bytes + kHeader, bytes, n / kRijndaelBlock);
    const std::size_t pad = padding_length(bytes + n - kRijndaelBlock);
    if (pad == 0) {
        // With bad padding the buffer still holds decrypted bytes, so they are wiped before it is
        // released.
        OPENSSL_cleanse(bytes, n);
        return std::nullopt;
    }
    // Drops the padding and the leftover cipher text behind it. With 96 bytes and a pad of 27, 5
    // bytes remain; a pad of 32 leaves a valid empty text.
    buf.resize(n - pad);
    return to_valid_utf8(std::move(buf));
}

}  // namespace

// Takes a ready key, so the salt in the data is skipped, not used. The input is copied because
// decryption overwrites its buffer.
std::optional<std::string> decrypt_decoded(const std::uint8_t* decoded, std::size_t size,
                                           const std::uint8_t key[kRijndaelKey], RijndaelPath path) noexcept {
    try {
        return open_in_place(std::string(reinterpret_cast<const char*>(decoded), size), key, path);
    } catch (...) {  // out of memory for a huge text
        return std::nullopt;
    }
}

std::optional<std::string> try_decrypt(std::string_view cipher_text, std::string_view pass_phrase,
                                       RijndaelPath path) noexcept {
    try {
        std::string buf(base64_decode_room(cipher_text.size()), '\0');
        std::size_t size = 0;
        if (!base64_decode(cipher_text, reinterpret_cast<std::uint8_t*>(buf.data()), size))
            return std::nullopt;
        // The buffer was sized with scratch room for the decoder; open_in_place computes the block
        // count from its size, so the excess must go.
        buf.resize(size);
        // Checked here as well so that a malformed length costs no key derivation, and so that 32
        // salt bytes are sure to exist for the next line.
        if (size <= kHeader || (size - kHeader) % kRijndaelBlock != 0) return std::nullopt;
        const Key key(pass_phrase, reinterpret_cast<const std::uint8_t*>(buf.data()));
        return open_in_place(std::move(buf), key.bytes, path);
    } catch (...) {
        return std::nullopt;
    }
}

// The salt is only stored, not used: key must already be derived from it, or try_decrypt will
// derive a different one from the message.
std::string encrypt_with_key(std::string_view plain_text, const std::uint8_t key[kRijndaelKey],
                             const Block256& salt, const Block256& iv, RijndaelPath path) {
    const std::string plain = to_valid_utf8(std::string(plain_text));
    // Padding is computed after the UTF-8 step, which may change the length. 5 bytes get 27 more;
    // 32 bytes get a whole extra block, so the last byte is always a pad length.
    const std::size_t pad = kRijndaelBlock - plain.size() % kRijndaelBlock;  // 1..32: always some
    const std::size_t n = plain.size() + pad;
    std::vector<std::uint8_t> buf(kHeader + n);
    std::memcpy(buf.data(), salt.data(), kSalt);
    std::memcpy(buf.data() + kSalt, iv.data(), kIv);
    std::memcpy(buf.data() + kHeader, plain.data(), plain.size());
    std::memset(buf.data() + kHeader + plain.size(), static_cast<int>(pad), pad);
    Rijndael256(key, path).cbc_encrypt(iv.data(), buf.data() + kHeader, buf.data() + kHeader,
                                       n / kRijndaelBlock);
    return base64_encode(buf.data(), buf.size());
}

std::string encrypt_with(std::string_view plain_text, std::string_view pass_phrase, const Block256& salt,
                         const Block256& iv, RijndaelPath path) {
    const Key key(pass_phrase, salt.data());
    return encrypt_with_key(plain_text, key.bytes, salt, iv, path);
}

}  // namespace detail

std::string StringCipher::Decrypt(const std::string& cipherText, const std::string& passPhrase) {
    // A failed decryption and a genuinely empty text look the same to the caller; try_decrypt
    // tells them apart.
    return detail::try_decrypt(cipherText, passPhrase).value_or(std::string());
}

std::string StringCipher::Encrypt(const std::string& plainText, const std::string& passPhrase) {
    // A fresh salt and IV for each call make equal texts encrypt differently, and both travel in
    // the output.
    const auto salt = Generate256BitsOfRandomEntropy();
    const auto iv = Generate256BitsOfRandomEntropy();
    return detail::encrypt_with(plainText, passPhrase, salt, iv);
}

std::array<std::uint8_t, 32> StringCipher::Generate256BitsOfRandomEntropy() {
    std::array<std::uint8_t, 32> bytes;
    // The array is uninitialised until RAND_bytes fills it, so anything but 1 must throw and not
    // let those bytes become a salt or IV.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("the cryptographic random generator failed");
    return bytes;
}

}  // namespace EncryptStringSample

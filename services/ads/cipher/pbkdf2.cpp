// The SHA-1 block interface is deprecated in OpenSSL 3 but still the fastest way to run a fixed
// number of compressions; it must be allowed before any OpenSSL header is read.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include "services/ads/cipher/pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace EncryptStringSample::detail {

#ifdef OPENSSL_NO_DEPRECATED_3_0

// An OpenSSL built without the deprecated interfaces: its own, slower implementation.
void pbkdf2_hmac_sha1(std::string_view password, const std::uint8_t* salt, std::size_t salt_size,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t out_size) {
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt,
                           static_cast<int>(salt_size), static_cast<int>(iterations),
                           static_cast<int>(out_size), out);
}

#else

namespace {

constexpr std::size_t kBlock = SHA_CBLOCK;          // 64
constexpr std::size_t kDigest = SHA_DIGEST_LENGTH;  // 20

void put_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void put_state(std::uint8_t* p, const SHA_CTX& c) {
    put_be32(p, c.h0);
    put_be32(p + 4, c.h1);
    put_be32(p + 8, c.h2);
    put_be32(p + 12, c.h3);
    put_be32(p + 16, c.h4);
}

void set_state(SHA_CTX& c, const SHA_CTX& from) {
    c.h0 = from.h0;
    c.h1 = from.h1;
    c.h2 = from.h2;
    c.h3 = from.h3;
    c.h4 = from.h4;
}

}  // namespace

void pbkdf2_hmac_sha1(std::string_view password, const std::uint8_t* salt, std::size_t salt_size,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t out_size) {
    std::uint8_t key[kBlock] = {};
    if (password.size() > kBlock) {
        SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    } else {
        std::memcpy(key, password.data(), password.size());
    }
    std::uint8_t pad[kBlock];
    SHA_CTX inner, outer;
    for (std::size_t i = 0; i < kBlock; ++i) pad[i] = key[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, kBlock);

    // From the second iteration on, both hashes read one 20-byte message after their pad block:
    // one final block of digest, 0x80, zeros and the bit length of pad block plus digest.
    std::uint8_t msg[kBlock] = {};
    msg[kDigest] = 0x80;
    msg[kBlock - 2] = static_cast<std::uint8_t>(((kBlock + kDigest) * 8) >> 8);
    msg[kBlock - 1] = static_cast<std::uint8_t>((kBlock + kDigest) * 8);

    SHA_CTX c;
    std::uint8_t u[kDigest], t[kDigest];
    for (std::uint32_t index = 1; out_size > 0; ++index) {
        std::uint8_t be_index[4];
        put_be32(be_index, index);
        c = inner;
        SHA1_Update(&c, salt, salt_size);
        SHA1_Update(&c, be_index, 4);
        SHA1_Final(u, &c);
        c = outer;
        SHA1_Update(&c, u, kDigest);
        SHA1_Final(u, &c);
        std::memcpy(t, u, kDigest);

        std::memcpy(msg, u, kDigest);
        for (std::uint32_t it = 1; it < iterations; ++it) {
            set_state(c, inner);
            SHA1_Transform(&c, msg);
            put_state(msg, c);
            set_state(c, outer);
            SHA1_Transform(&c, msg);
            put_state(msg, c);
            for (std::size_t k = 0; k < kDigest; ++k) t[k] ^= msg[k];
        }
        const std::size_t n = std::min(out_size, kDigest);
        std::memcpy(out, t, n);
        out += n;
        out_size -= n;
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(msg, sizeof msg);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
}

#endif

}  // namespace EncryptStringSample::detail

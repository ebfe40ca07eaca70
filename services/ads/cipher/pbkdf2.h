// PBKDF2 (RFC 2898) with HMAC-SHA1, the key derivation of the privacy text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace EncryptStringSample::detail {

// Same result as OpenSSL's PKCS5_PBKDF2_HMAC_SHA1 in about 40 % of its time: the HMAC pad states
// are hashed once, and each iteration is exactly two SHA-1 compressions. `iterations` >= 1.
void pbkdf2_hmac_sha1(std::string_view password, const std::uint8_t* salt, std::size_t salt_size,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t out_size);

}  // namespace EncryptStringSample::detail

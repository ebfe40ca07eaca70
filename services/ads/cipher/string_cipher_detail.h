// Inside StringCipher: the steps with their inputs made explicit, for the command line (which must
// tell an empty plain text from a failure), tests, benchmarks and the fuzzer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/ads/cipher/rijndael256.h"

namespace EncryptStringSample::detail {

using Block256 = std::array<std::uint8_t, 32>;

// The plain text, or nothing when the text cannot be decrypted. Never throws.
std::optional<std::string> try_decrypt(std::string_view cipher_text, std::string_view pass_phrase,
                                       RijndaelPath path = RijndaelPath::Auto) noexcept;

// Encrypt with a given salt and initialisation vector.
std::string encrypt_with(std::string_view plain_text, std::string_view pass_phrase, const Block256& salt,
                         const Block256& iv, RijndaelPath path = RijndaelPath::Auto);

// The same two steps after key derivation: `decoded` is the Base64-decoded file.
std::optional<std::string> decrypt_decoded(const std::uint8_t* decoded, std::size_t size,
                                           const std::uint8_t key[kRijndaelKey], RijndaelPath path) noexcept;
std::string encrypt_with_key(std::string_view plain_text, const std::uint8_t key[kRijndaelKey],
                             const Block256& salt, const Block256& iv, RijndaelPath path);

}  // namespace EncryptStringSample::detail

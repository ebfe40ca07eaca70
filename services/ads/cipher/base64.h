// Base64 with the standard alphabet ("+", "/", "=" padding), as the privacy text stores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace EncryptStringSample::detail {

// Decodes `text`. Space, tab, line feed and carriage return are skipped wherever they stand,
// padding included. Any other character outside the alphabet, a length that is not a multiple of
// four, or misplaced or missing padding makes it false. Unused low bits of the last group are
// ignored, as common decoders do.
//
// `out` must hold base64_decode_room(text.size()) bytes: the decoded bytes plus scratch room that
// the fast path writes past them. `size` is the number of decoded bytes.
bool base64_decode(std::string_view text, std::uint8_t* out, std::size_t& size);
inline std::size_t base64_decode_room(std::size_t chars) { return chars / 4 * 3 + 16; }

// The same into a vector, which ends up holding exactly the decoded bytes.
bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out);

// One line, padded, no line breaks.
std::string base64_encode(const std::uint8_t* data, std::size_t size);

}  // namespace EncryptStringSample::detail

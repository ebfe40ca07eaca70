// Base64 with the standard alphabet ("+", "/", "=" padding), as the privacy text stores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace EncryptStringSample::detail {

// Decodes `text` into `out` (replacing its contents). Space, tab, line feed and carriage return are
// skipped wherever they stand, padding included. Any other character outside the alphabet, a
// length that is not a multiple of four, or misplaced or missing padding makes it false. Unused
// low bits of the last group are ignored, as common decoders do.
bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out);

// One line, padded, no line breaks.
std::string base64_encode(const std::uint8_t* data, std::size_t size);

}  // namespace EncryptStringSample::detail

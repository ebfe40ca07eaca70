// The plain text of the privacy file is UTF-8; what goes in and comes out is kept well-formed.
#pragma once

#include <string>

namespace EncryptStringSample::detail {

// `s` unchanged when it is well-formed UTF-8; otherwise every maximal ill-formed subsequence
// (Unicode's "substitution of maximal subparts", as common decoders do) becomes U+FFFD.
std::string to_valid_utf8(std::string s);

}  // namespace EncryptStringSample::detail

#include "services/ads/cipher/utf8.h"

#include <cstdint>
#include <cstring>

namespace EncryptStringSample::detail {
namespace {

// Length of the well-formed sequence at p (1 to 4), or 0 with `bad` set to the number of bytes of
// its maximal ill-formed prefix (at least 1).
std::size_t sequence(const unsigned char* p, std::size_t n, std::size_t& bad) {
    const unsigned char c = p[0];
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char lower = k == 1 ? lo : 0x80, upper = k == 1 ? hi : 0xBF;
        if (k >= n || p[k] < lower || p[k] > upper) {
            bad = k;
            return 0;
        }
    }
    return len;
}

bool ascii8(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

}  // namespace

std::string to_valid_utf8(std::string s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0, bad = 0;
    while (i < n) {
        if (i + 8 <= n && ascii8(p + i)) {
            i += 8;
            continue;
        }
        const std::size_t len = sequence(p + i, n - i, bad);
        if (len == 0) break;
        i += len;
    }
    if (i >= n) return s;

    std::string out;
    out.reserve(n + 16);
    out.append(s, 0, i);
    while (i < n) {
        const std::size_t len = sequence(p + i, n - i, bad);
        if (len) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

}  // namespace EncryptStringSample::detail

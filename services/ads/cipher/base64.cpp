#include "services/ads/cipher/base64.h"

#include <array>

namespace EncryptStringSample::detail {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Values 0..63 are digits; the flags have the top bit set so one test over four looked-up values
// tells whether a group of four characters is plain digits.
constexpr std::uint8_t kSpace = 0x80;
constexpr std::uint8_t kPad = 0x81;
constexpr std::uint8_t kForeign = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kForeign;
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    t[' '] = t['\t'] = t['\n'] = t['\r'] = kSpace;
    t['='] = kPad;
    return t;
}
constexpr auto kDecode = make_decode_table();

}  // namespace

bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    out.resize(n / 4 * 3 + 3);
    std::uint8_t* w = out.data();

    std::size_t i = 0;
    std::uint32_t acc = 0;
    int digits = 0;  // digits of the current group of four seen so far
    while (i < n) {
        if (digits == 0) {
            // The common case: four digits in a row, no white space.
            while (i + 4 <= n) {
                const std::uint32_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]],
                                    d = kDecode[in[i + 3]];
                if ((a | b | c | d) & 0x80) break;
                const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
                w[0] = static_cast<std::uint8_t>(v >> 16);
                w[1] = static_cast<std::uint8_t>(v >> 8);
                w[2] = static_cast<std::uint8_t>(v);
                w += 3;
                i += 4;
            }
            if (i >= n) break;
        }
        const std::uint8_t v = kDecode[in[i++]];
        if (v < 64) {
            acc = acc << 6 | v;
            if (++digits == 4) {
                w[0] = static_cast<std::uint8_t>(acc >> 16);
                w[1] = static_cast<std::uint8_t>(acc >> 8);
                w[2] = static_cast<std::uint8_t>(acc);
                w += 3;
                acc = 0;
                digits = 0;
            }
        } else if (v == kSpace) {
            continue;
        } else if (v == kPad) {
            // Two digits take "==", three take "="; nothing but white space may follow.
            if (digits < 2) return false;
            const int pads_needed = 4 - digits;
            int pads = 1;
            while (i < n) {
                const std::uint8_t u = kDecode[in[i++]];
                if (u == kSpace) continue;
                if (u != kPad || pads == pads_needed) return false;
                ++pads;
            }
            if (pads != pads_needed) return false;
            if (digits == 2) {
                *w++ = static_cast<std::uint8_t>(acc >> 4);
            } else {
                *w++ = static_cast<std::uint8_t>(acc >> 10);
                *w++ = static_cast<std::uint8_t>(acc >> 2);
            }
            digits = 0;
            break;
        } else {
            return false;
        }
    }
    if (digits != 0) return false;
    out.resize(static_cast<std::size_t>(w - out.data()));
    return true;
}

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    std::string s((size + 2) / 3 * 4, '=');
    char* w = s.data();
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3, w += 4) {
        const std::uint32_t v = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
        w[0] = kAlphabet[v >> 18];
        w[1] = kAlphabet[(v >> 12) & 63];
        w[2] = kAlphabet[(v >> 6) & 63];
        w[3] = kAlphabet[v & 63];
    }
    if (const std::size_t rest = size - i; rest > 0) {
        std::uint32_t v = std::uint32_t{data[i]} << 16;
        if (rest == 2) v |= std::uint32_t{data[i + 1]} << 8;
        w[0] = kAlphabet[v >> 18];
        w[1] = kAlphabet[(v >> 12) & 63];
        if (rest == 2) w[2] = kAlphabet[(v >> 6) & 63];
    }
    return s;
}

}  // namespace EncryptStringSample::detail

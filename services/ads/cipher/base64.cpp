#include "services/ads/cipher/base64.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RS_BASE64_SIMD 1
#endif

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

#ifdef RS_BASE64_SIMD

// Sixteen characters at a time (W. Mula's method): nibble lookups classify each character, a
// lookup by high nibble turns it into its 6-bit value, and two multiply-adds and a shuffle pack
// 16 values into 12 bytes. Stops before the first group holding anything but digits and returns
// the characters consumed; writes 16 bytes for each 12 it advances `w`.
__attribute__((target("ssse3"))) std::size_t decode16s(const unsigned char* in, std::size_t n,
                                                       std::uint8_t*& w) {
    // A character is a digit when its low-nibble bits and high-nibble bits share no bit.
    const __m128i lut_lo = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                         0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i lut_hi = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                         0x10, 0x10, 0x10, 0x10, 0x10);
    // Offset from character to value by high nibble; '/' is told from '+' by moving it to slot 1.
    const __m128i lut_roll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i nibble = _mm_set1_epi8(0x0f), slash = _mm_set1_epi8('/'), zero = _mm_setzero_si128();
    const __m128i merge_pairs = _mm_set1_epi32(0x01400140), merge_quads = _mm_set1_epi32(0x00011000);
    const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_and_si128(_mm_srli_epi32(v, 4), nibble);
        const __m128i lo = _mm_and_si128(v, nibble);
        const __m128i clash = _mm_and_si128(_mm_shuffle_epi8(lut_lo, lo), _mm_shuffle_epi8(lut_hi, hi));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(clash, zero)) != 0xFFFF) break;
        const __m128i roll = _mm_shuffle_epi8(lut_roll, _mm_add_epi8(_mm_cmpeq_epi8(v, slash), hi));
        __m128i x = _mm_add_epi8(v, roll);
        x = _mm_maddubs_epi16(x, merge_pairs);
        x = _mm_madd_epi16(x, merge_quads);
        x = _mm_shuffle_epi8(x, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), x);
        w += 12;
    }
    return i;
}

bool simd_supported() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return yes;
}

#endif

}  // namespace

bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out) {
    out.resize(base64_decode_room(text.size()));
    std::size_t size = 0;
    const bool ok = base64_decode(text, out.data(), size);
    out.resize(ok ? size : 0);
    return ok;
}

bool base64_decode(std::string_view text, std::uint8_t* out, std::size_t& size) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::uint8_t* w = out;
#ifdef RS_BASE64_SIMD
    const bool simd = simd_supported();
#endif

    std::size_t i = 0;
    std::uint32_t acc = 0;
    int digits = 0;  // digits of the current group of four seen so far
    while (i < n) {
        if (digits == 0) {
            // The common case: runs of digits without white space.
#ifdef RS_BASE64_SIMD
            if (simd) i += decode16s(in + i, n - i, w);
#endif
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
    size = static_cast<std::size_t>(w - out);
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

// Rijndael-256 on the AES round instructions. A 256-bit state is two 128-bit halves (columns 0-3
// and 4-7). AESENC/AESDEC do everything a Rijndael round does except that their ShiftRows stays
// inside one half and shifts rows by 1, 2, 3 instead of 1, 3, 4. Before each round, a blend swaps
// between the halves the bytes whose row shift crosses over, and a shuffle moves rows 2 and 3
// by the extra column; the instruction's own ShiftRows then lands every byte where Rijndael-256
// puts it. SubBytes and MixColumns act per byte and per column, so they are not disturbed.
//
// The functions carry their own target attributes, so the build needs no -maes; callers check
// supported() first.
#include "services/ads/cipher/rijndael256_aesni.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define RS_AESNI __attribute__((target("aes,ssse3,sse4.1")))
#define RS_AESNI_INLINE __attribute__((target("aes,ssse3,sse4.1"), always_inline)) inline

namespace EncryptStringSample::detail::aesni {
namespace {

struct Block {
    __m128i lo, hi;
};

// Encryption: row 1 of column 0 and rows 2, 3 of some columns come from the other half.
RS_AESNI_INLINE __m128i enc_blend() {
    return _mm_setr_epi8(0, -128, -128, -128, 0, 0, -128, -128, 0, 0, -128, -128, 0, 0, 0, -128);
}
RS_AESNI_INLINE __m128i enc_shuffle() {
    return _mm_setr_epi8(0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3);
}
// Decryption: the same idea for the right shifts of InvShiftRows.
RS_AESNI_INLINE __m128i dec_blend() {
    return _mm_setr_epi8(0, 0, 0, -128, 0, 0, -128, -128, 0, 0, -128, -128, 0, -128, -128, -128);
}
RS_AESNI_INLINE __m128i dec_shuffle() {
    return _mm_setr_epi8(0, 1, 14, 15, 4, 5, 2, 3, 8, 9, 6, 7, 12, 13, 10, 11);
}

RS_AESNI_INLINE Block load(const std::uint8_t* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))};
}
RS_AESNI_INLINE void store(std::uint8_t* p, Block b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), b.hi);
}
RS_AESNI_INLINE Block load_key(const std::uint32_t* k) {
    return {_mm_load_si128(reinterpret_cast<const __m128i*>(k)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(k + 4))};
}
RS_AESNI_INLINE Block xor_block(Block a, Block b) {
    return {_mm_xor_si128(a.lo, b.lo), _mm_xor_si128(a.hi, b.hi)};
}

RS_AESNI_INLINE Block permute(Block s, __m128i blend, __m128i shuffle) {
    const __m128i lo = _mm_blendv_epi8(s.lo, s.hi, blend);
    const __m128i hi = _mm_blendv_epi8(s.hi, s.lo, blend);
    return {_mm_shuffle_epi8(lo, shuffle), _mm_shuffle_epi8(hi, shuffle)};
}

RS_AESNI_INLINE Block encrypt(const std::uint32_t (*rk)[8], Block s) {
    const __m128i blend = enc_blend(), shuffle = enc_shuffle();
    s = xor_block(s, load_key(rk[0]));
    for (int r = 1; r < 14; ++r) {
        const Block p = permute(s, blend, shuffle);
        const Block k = load_key(rk[r]);
        s = {_mm_aesenc_si128(p.lo, k.lo), _mm_aesenc_si128(p.hi, k.hi)};
    }
    const Block p = permute(s, blend, shuffle);
    const Block k = load_key(rk[14]);
    return {_mm_aesenclast_si128(p.lo, k.lo), _mm_aesenclast_si128(p.hi, k.hi)};
}

// N blocks side by side, so the instructions of independent blocks overlap in the pipeline. The
// lane loops must be unrolled for the blocks to stay in registers.
#define RS_UNROLL _Pragma("GCC unroll 8")

template <int N>
RS_AESNI_INLINE void decrypt_n(const std::uint32_t (*dk)[8], Block (&s)[N]) {
    const __m128i blend = dec_blend(), shuffle = dec_shuffle();
    Block k = load_key(dk[0]);
    RS_UNROLL for (int i = 0; i < N; ++i) s[i] = xor_block(s[i], k);
    for (int r = 1; r < 14; ++r) {
        k = load_key(dk[r]);
        RS_UNROLL for (int i = 0; i < N; ++i) {
            const Block p = permute(s[i], blend, shuffle);
            s[i] = {_mm_aesdec_si128(p.lo, k.lo), _mm_aesdec_si128(p.hi, k.hi)};
        }
    }
    k = load_key(dk[14]);
    RS_UNROLL for (int i = 0; i < N; ++i) {
        const Block p = permute(s[i], blend, shuffle);
        s[i] = {_mm_aesdeclast_si128(p.lo, k.lo), _mm_aesdeclast_si128(p.hi, k.hi)};
    }
}

}  // namespace

bool supported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3") &&
           __builtin_cpu_supports("sse4.1");
}

RS_AESNI void encrypt_block(const std::uint32_t (*rk)[8], const std::uint8_t* in, std::uint8_t* out) {
    store(out, encrypt(rk, load(in)));
}

RS_AESNI void decrypt_block(const std::uint32_t (*dk)[8], const std::uint8_t* in, std::uint8_t* out) {
    Block s[1] = {load(in)};
    decrypt_n<1>(dk, s);
    store(out, s[0]);
}

RS_AESNI void cbc_encrypt(const std::uint32_t (*rk)[8], const std::uint8_t* iv, const std::uint8_t* in,
                          std::uint8_t* out, std::size_t blocks) {
    Block chain = load(iv);
    for (std::size_t i = 0; i < blocks; ++i, in += 32, out += 32) {
        chain = encrypt(rk, xor_block(chain, load(in)));
        store(out, chain);
    }
}

RS_AESNI void cbc_decrypt(const std::uint32_t (*dk)[8], const std::uint8_t* iv, const std::uint8_t* in,
                          std::uint8_t* out, std::size_t blocks) {
    constexpr int kLanes = 4;
    Block chain = load(iv);
    std::size_t i = 0;
    for (; i + kLanes <= blocks; i += kLanes, in += 32 * kLanes, out += 32 * kLanes) {
        Block s[kLanes];
        RS_UNROLL for (int j = 0; j < kLanes; ++j) s[j] = load(in + 32 * j);
        decrypt_n<kLanes>(dk, s);
        // Every read of `in` before the first store: `out` may lie on or before `in`.
        s[0] = xor_block(s[0], chain);
        RS_UNROLL for (int j = 1; j < kLanes; ++j) s[j] = xor_block(s[j], load(in + 32 * (j - 1)));
        chain = load(in + 32 * (kLanes - 1));
        RS_UNROLL for (int j = 0; j < kLanes; ++j) store(out + 32 * j, s[j]);
    }
    for (; i < blocks; ++i, in += 32, out += 32) {
        Block s[1] = {load(in)};
        decrypt_n<1>(dk, s);
        const Block next = load(in);
        store(out, xor_block(s[0], chain));
        chain = next;
    }
}

}  // namespace EncryptStringSample::detail::aesni

#else

#include <cstdlib>

// Not an x86 processor: the portable path is the only one, and these are never reached.
namespace EncryptStringSample::detail::aesni {
bool supported() { return false; }
void encrypt_block(const std::uint32_t (*)[8], const std::uint8_t*, std::uint8_t*) { std::abort(); }
void decrypt_block(const std::uint32_t (*)[8], const std::uint8_t*, std::uint8_t*) { std::abort(); }
void cbc_encrypt(const std::uint32_t (*)[8], const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                 std::size_t) {
    std::abort();
}
void cbc_decrypt(const std::uint32_t (*)[8], const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                 std::size_t) {
    std::abort();
}
}  // namespace EncryptStringSample::detail::aesni

#endif

/*
 * Encrypts and decrypts 32-byte blocks under a 32-byte key, one at a time or chained in CBC mode.
 * The constructor settles the implementation once and expands the key into two schedules, enc_ and
 * dec_; later calls only read them and branch on path_, either to the table-driven rounds here or
 * to the aesni functions. The lookup tables fold byte substitution and column mixing into one step
 * per byte and are computed by the compiler. The forced path is shared by the whole program, but
 * it matters only while Auto is being resolved, so changing it leaves existing ciphers alone.
 */
#include "services/ads/cipher/rijndael256.h"

#include <openssl/crypto.h>

#include <array>
#include <atomic>
#include <cstring>

#include "services/ads/cipher/rijndael256_aesni.h"

namespace EncryptStringSample::detail {
namespace {

// ---- Tables, built at compile time ----------------------------------------------------------

constexpr std::uint8_t xtime(std::uint8_t x) {
    // Doubles x in GF(2^8). When bit 7 is shifted out, 0x1b reduces the result back to a byte:
    // 0x57 gives 0xae, while 0x80 gives 0x1b.
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Multiplies in GF(2^8) by shift and add: a doubles each turn and is added wherever b has a set
// bit. For b = 3 that is a ^ xtime(a).
constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t p = 0;
    for (; b; b >>= 1, a = xtime(a))
        if (b & 1) p ^= a;
    return p;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int s) {
    return static_cast<std::uint8_t>((x << s) | (x >> (8 - s)));
}

// s must be 1 to 31: with 0 the right shift would be by 32, which is undefined and would not
// compile in a constant expression.
constexpr std::uint32_t rotl32(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

struct Tables {
    std::array<std::uint8_t, 256> sbox{}, inv_sbox{};
    std::array<std::array<std::uint32_t, 256>, 4> te{}, td{};
};

constexpr Tables make_tables() {
    Tables t;
    // Walk the field by powers of 3: p runs through every non-zero element, q = 1/p alongside.
    std::uint8_t p = 1, q = 1;
    // The test has to come last because p starts at 1, the value that also ends the walk after 255
    // steps. The first step gives p = 0x03 and q = 0xf6, its inverse, and so sbox[0x03] = 0x7b.
    do {
        p = static_cast<std::uint8_t>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1b : 0));
        q ^= static_cast<std::uint8_t>(q << 1);
        q ^= static_cast<std::uint8_t>(q << 2);
        q ^= static_cast<std::uint8_t>(q << 4);
        if (q & 0x80) q ^= 0x09;
        t.sbox[p] =
            static_cast<std::uint8_t>(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and the walk never reaches it, so its entry is the affine constant
    // alone.
    t.sbox[0] = 0x63;
    // The S-box is a permutation, so this fills every entry of the inverse, but only once the
    // forward table is complete.
    for (int i = 0; i < 256; ++i) t.inv_sbox[t.sbox[i]] = static_cast<std::uint8_t>(i);

    // Column words, row 0 in the low byte. te[r][x]: S(x) in row r times the MixColumns column r.
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = t.sbox[i], v = t.inv_sbox[i];
        const std::uint32_t e = std::uint32_t{gmul(s, 2)} | std::uint32_t{s} << 8 | std::uint32_t{s} << 16 |
                                std::uint32_t{gmul(s, 3)} << 24;
        const std::uint32_t d = std::uint32_t{gmul(v, 14)} | std::uint32_t{gmul(v, 9)} << 8 |
                                std::uint32_t{gmul(v, 13)} << 16 | std::uint32_t{gmul(v, 11)} << 24;
        for (int r = 0; r < 4; ++r) {
            // The other rows use the same column rotated by whole bytes. Row 0 is handled apart
            // because rotl32 cannot take a shift of 0.
            t.te[r][i] = r ? rotl32(e, 8 * r) : e;
            t.td[r][i] = r ? rotl32(d, 8 * r) : d;
        }
    }
    return t;
}

constexpr Tables kT = make_tables();

// ---- Portable rounds -------------------------------------------------------------------------

// The column loops must be unrolled for the state to stay in registers.
#define RS_UNROLL _Pragma("GCC unroll 8")

// ShiftRows for a 256-bit block moves rows 1, 2 and 3 left by 1, 3 and 4 columns (not 1, 2, 3).
constexpr int kShift1 = 1, kShift2 = 3, kShift3 = 4;

std::uint32_t load_le(const std::uint8_t* p) {
    // Assembling the word by shifts puts p[0] in the low byte, row 0, whatever the byte order of
    // the machine.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void store_le(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint8_t b(std::uint32_t w, int row) { return static_cast<std::uint8_t>(w >> (8 * row)); }

std::uint32_t sub_word(std::uint32_t w) {
    return std::uint32_t{kT.sbox[b(w, 0)]} | std::uint32_t{kT.sbox[b(w, 1)]} << 8 |
           std::uint32_t{kT.sbox[b(w, 2)]} << 16 | std::uint32_t{kT.sbox[b(w, 3)]} << 24;
}

// Applies InvMixColumns alone to one column, which the decryption key schedule needs.
std::uint32_t inv_mix_column(std::uint32_t w) {
    // td includes the inverse S-box; the S-box in front cancels it.
    return kT.td[0][kT.sbox[b(w, 0)]] ^ kT.td[1][kT.sbox[b(w, 1)]] ^ kT.td[2][kT.sbox[b(w, 2)]] ^
           kT.td[3][kT.sbox[b(w, 3)]];
}

// The whole input is read into s before anything is written, so in and out may be the same block;
// cbc_encrypt relies on this.
void portable_encrypt(const std::uint32_t (*rk)[8], const std::uint8_t* in, std::uint8_t* out) {
    std::uint32_t s[8], t[8];
    for (int j = 0; j < 8; ++j) s[j] = load_le(in + 4 * j) ^ rk[0][j];
    for (int r = 1; r < Rijndael256::kRounds; ++r) {
        // Each new column draws on four old ones, hence the separate t. Column 6, for example,
        // takes row 0 from column 6, row 1 from 7, row 2 from 1 and row 3 from 2, the & 7 wrapping
        // the index.
        RS_UNROLL for (int j = 0; j < 8; ++j) {
            t[j] = kT.te[0][b(s[j], 0)] ^ kT.te[1][b(s[(j + kShift1) & 7], 1)] ^
                   kT.te[2][b(s[(j + kShift2) & 7], 2)] ^ kT.te[3][b(s[(j + kShift3) & 7], 3)] ^ rk[r][j];
        }
        std::memcpy(s, t, sizeof s);
    }
    const auto& last = rk[Rijndael256::kRounds];
    RS_UNROLL for (int j = 0; j < 8; ++j) {
        // The last round has no MixColumns, so it uses the plain S-box instead of te.
        const std::uint32_t w = std::uint32_t{kT.sbox[b(s[j], 0)]} |
                                std::uint32_t{kT.sbox[b(s[(j + kShift1) & 7], 1)]} << 8 |
                                std::uint32_t{kT.sbox[b(s[(j + kShift2) & 7], 2)]} << 16 |
                                std::uint32_t{kT.sbox[b(s[(j + kShift3) & 7], 3)]} << 24;
        store_le(out + 4 * j, w ^ last[j]);
    }
}

// Runs the same round shape as encryption, which works only with the dec_ schedule: its keys are
// already reversed and its inner ones mixed. Passing enc_ here would give garbage.
void portable_decrypt(const std::uint32_t (*dk)[8], const std::uint8_t* in, std::uint8_t* out) {
    std::uint32_t s[8], t[8];
    for (int j = 0; j < 8; ++j) s[j] = load_le(in + 4 * j) ^ dk[0][j];
    for (int r = 1; r < Rijndael256::kRounds; ++r) {
        // Rows move right here, so the shifts are subtracted; adding 8 first keeps the index from
        // going negative. Column 0 takes row 1 from column 7, row 2 from 5 and row 3 from 4.
        RS_UNROLL for (int j = 0; j < 8; ++j) {
            t[j] = kT.td[0][b(s[j], 0)] ^ kT.td[1][b(s[(j + 8 - kShift1) & 7], 1)] ^
                   kT.td[2][b(s[(j + 8 - kShift2) & 7], 2)] ^ kT.td[3][b(s[(j + 8 - kShift3) & 7], 3)] ^
                   dk[r][j];
        }
        std::memcpy(s, t, sizeof s);
    }
    const auto& last = dk[Rijndael256::kRounds];
    RS_UNROLL for (int j = 0; j < 8; ++j) {
        const std::uint32_t w = std::uint32_t{kT.inv_sbox[b(s[j], 0)]} |
                                std::uint32_t{kT.inv_sbox[b(s[(j + 8 - kShift1) & 7], 1)]} << 8 |
                                std::uint32_t{kT.inv_sbox[b(s[(j + 8 - kShift2) & 7], 2)]} << 16 |
                                std::uint32_t{kT.inv_sbox[b(s[(j + 8 - kShift3) & 7], 3)]} << 24;
        store_le(out + 4 * j, w ^ last[j]);
    }
}

void xor_block(std::uint8_t* dst, const std::uint8_t* src) {
    for (std::size_t i = 0; i < kRijndaelBlock; ++i) dst[i] ^= src[i];
}

// ---- Choice of implementation ----------------------------------------------------------------

std::atomic<RijndaelPath> g_forced{RijndaelPath::Auto};

// Turns a request into Portable or AesNi, never Auto. An explicit path beats the forced one, which
// beats detection. AesNi on a processor without it quietly becomes Portable, whereas
// force_rijndael_path refuses it.
RijndaelPath resolve(RijndaelPath p) {
    if (p == RijndaelPath::Auto) p = g_forced.load(std::memory_order_relaxed);
    if (p == RijndaelPath::Auto) p = aesni_supported() ? RijndaelPath::AesNi : RijndaelPath::Portable;
    if (p == RijndaelPath::AesNi && !aesni_supported()) p = RijndaelPath::Portable;
    return p;
}

}  // namespace

// The processor is queried on the first call only; initialisation of a local static is
// thread-safe.
bool aesni_supported() {
    static const bool yes = aesni::supported();
    return yes;
}

bool force_rijndael_path(RijndaelPath path) {
    if (path == RijndaelPath::AesNi && !aesni_supported()) return false;
    // Relaxed order is enough because no other data is published through this flag.
    g_forced.store(path, std::memory_order_relaxed);
    return true;
}

RijndaelPath selected_rijndael_path() { return resolve(RijndaelPath::Auto); }

Rijndael256::Rijndael256(const std::uint8_t key[kRijndaelKey], RijndaelPath path) : path_(resolve(path)) {
    // Key expansion with Nk = 8: every eighth word goes through RotWord, SubWord and the round
    // constant, and the fourth after it through SubWord alone. 120 words, 15 round keys.
    constexpr int kTotal = (kRounds + 1) * kWords;
    std::uint32_t w[kTotal];
    for (int i = 0; i < 8; ++i) w[i] = load_le(key + 4 * i);
    std::uint8_t rcon = 1;
    for (int i = 8; i < kTotal; ++i) {
        std::uint32_t t = w[i - 1];
        if (i % 8 == 0) {
            // With row 0 in the low byte, RotWord is a rotation right by 8 bits, and the round
            // constant lands in row 0.
            t = sub_word((t >> 8) | (t << 24)) ^ rcon;
            // Fourteen constants are used, for i = 8 to 112. The ninth follows 0x80 and wraps to
            // 0x1b.
            rcon = xtime(rcon);
        } else if (i % 8 == 4) {
            t = sub_word(t);
        }
        w[i] = w[i - 8] ^ t;
    }
    for (int r = 0; r <= kRounds; ++r)
        for (int j = 0; j < kWords; ++j) enc_[r][j] = w[r * kWords + j];
    // The inverse rounds mix columns before adding the key. InvMixColumns is linear, so the inner
    // keys must be mixed too; the first and last keys meet no mixing step and stay as they are.
    for (int r = 0; r <= kRounds; ++r) {
        for (int j = 0; j < kWords; ++j) {
            const std::uint32_t k = enc_[kRounds - r][j];
            dec_[r][j] = (r == 0 || r == kRounds) ? k : inv_mix_column(k);
        }
    }
    // The local copy holds the key itself in its first eight words. A plain memset before return
    // could be optimised away.
    OPENSSL_cleanse(w, sizeof w);
}

Rijndael256::~Rijndael256() {
    OPENSSL_cleanse(enc_, sizeof enc_);
    OPENSSL_cleanse(dec_, sizeof dec_);
}

void Rijndael256::encrypt_block(const std::uint8_t in[kRijndaelBlock],
                                std::uint8_t out[kRijndaelBlock]) const {
    if (path_ == RijndaelPath::AesNi)
        aesni::encrypt_block(enc_, in, out);
    else
        portable_encrypt(enc_, in, out);
}

void Rijndael256::decrypt_block(const std::uint8_t in[kRijndaelBlock],
                                std::uint8_t out[kRijndaelBlock]) const {
    if (path_ == RijndaelPath::AesNi)
        aesni::decrypt_block(dec_, in, out);
    else
        portable_decrypt(dec_, in, out);
}

// Each block is XORed with the previous cipher block, or the IV for the first, before encryption.
// This dependency rules out working on several blocks at once. Zero blocks write nothing.
void Rijndael256::cbc_encrypt(const std::uint8_t iv[kRijndaelBlock], const std::uint8_t* in,
                              std::uint8_t* out, std::size_t blocks) const {
    if (path_ == RijndaelPath::AesNi) {
        aesni::cbc_encrypt(enc_, iv, in, out, blocks);
        return;
    }
    std::uint8_t chain[kRijndaelBlock];
    std::memcpy(chain, iv, kRijndaelBlock);
    for (std::size_t i = 0; i < blocks; ++i, in += kRijndaelBlock, out += kRijndaelBlock) {
        xor_block(chain, in);
        portable_encrypt(enc_, chain, chain);
        std::memcpy(out, chain, kRijndaelBlock);
    }
}

void Rijndael256::cbc_decrypt(const std::uint8_t iv[kRijndaelBlock], const std::uint8_t* in,
                              std::uint8_t* out, std::size_t blocks) const {
    if (path_ == RijndaelPath::AesNi) {
        aesni::cbc_decrypt(dec_, iv, in, out, blocks);
        return;
    }
    // chain is the previous cipher block, next the current one; next must be saved because the
    // following block still needs it after out has been stored.
    std::uint8_t chain[kRijndaelBlock], next[kRijndaelBlock], plain[kRijndaelBlock];
    std::memcpy(chain, iv, kRijndaelBlock);
    for (std::size_t i = 0; i < blocks; ++i, in += kRijndaelBlock, out += kRijndaelBlock) {
        std::memcpy(next, in, kRijndaelBlock);  // `out` may overwrite `in`
        portable_decrypt(dec_, next, plain);
        xor_block(plain, chain);
        std::memcpy(out, plain, kRijndaelBlock);
        std::memcpy(chain, next, kRijndaelBlock);
    }
    // Only plain holds decrypted text; chain and next hold the IV or cipher text, which need no
    // wiping.
    OPENSSL_cleanse(plain, sizeof plain);
}

}  // namespace EncryptStringSample::detail

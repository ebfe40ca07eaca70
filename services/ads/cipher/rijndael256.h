// Rijndael with a 256-bit block and a 256-bit key (14 rounds). Not AES: AES is Rijndael with the
// block fixed at 128 bits, so AES libraries cannot run it. Two implementations give the same
// results: portable lookup tables, and AES-NI instructions where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace EncryptStringSample::detail {

inline constexpr std::size_t kRijndaelBlock = 32;
inline constexpr std::size_t kRijndaelKey = 32;

enum class RijndaelPath { Auto, Portable, AesNi };

// Whether this processor runs the AES-NI path (AES, SSSE3 and SSE4.1).
bool aesni_supported();

// Which implementation ciphers built with `Auto` use from now on; `Auto` restores the choice by
// processor. For tests and benchmarks. Forcing AesNi on a processor without it is refused (false).
bool force_rijndael_path(RijndaelPath path);

// The implementation `Auto` resolves to at this moment: Portable or AesNi.
RijndaelPath selected_rijndael_path();

class Rijndael256 {
  public:
    explicit Rijndael256(const std::uint8_t key[kRijndaelKey], RijndaelPath path = RijndaelPath::Auto);
    ~Rijndael256();  // wipes the round keys
    Rijndael256(const Rijndael256&) = delete;
    Rijndael256& operator=(const Rijndael256&) = delete;

    RijndaelPath path() const { return path_; }

    void encrypt_block(const std::uint8_t in[kRijndaelBlock], std::uint8_t out[kRijndaelBlock]) const;
    void decrypt_block(const std::uint8_t in[kRijndaelBlock], std::uint8_t out[kRijndaelBlock]) const;

    // CBC over `blocks` whole blocks. `out` may be `in`, or lie before `in` within the same buffer
    // (the plain text moving down over the header); `iv` must not overlap `out`.
    void cbc_encrypt(const std::uint8_t iv[kRijndaelBlock], const std::uint8_t* in, std::uint8_t* out,
                     std::size_t blocks) const;
    void cbc_decrypt(const std::uint8_t iv[kRijndaelBlock], const std::uint8_t* in, std::uint8_t* out,
                     std::size_t blocks) const;

    static constexpr int kRounds = 14;
    static constexpr int kWords = 8;  // 32-bit columns per block and per round key

  private:
    // Round keys as columns, row 0 in the low byte: on little-endian machines their bytes are in
    // state order, which is what the AES-NI path loads. `dec_` is the equivalent inverse cipher's
    // schedule (reversed, inner round keys through InvMixColumns).
    alignas(16) std::uint32_t enc_[kRounds + 1][kWords];
    alignas(16) std::uint32_t dec_[kRounds + 1][kWords];
    RijndaelPath path_;
};

}  // namespace EncryptStringSample::detail

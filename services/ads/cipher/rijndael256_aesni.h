// The AES-NI implementation behind Rijndael256 (x86 only). Round keys as Rijndael256 keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace EncryptStringSample::detail::aesni {

bool supported();
void encrypt_block(const std::uint32_t (*rk)[8], const std::uint8_t* in, std::uint8_t* out);
void decrypt_block(const std::uint32_t (*dk)[8], const std::uint8_t* in, std::uint8_t* out);
void cbc_encrypt(const std::uint32_t (*rk)[8], const std::uint8_t* iv, const std::uint8_t* in,
                 std::uint8_t* out, std::size_t blocks);
void cbc_decrypt(const std::uint32_t (*dk)[8], const std::uint8_t* iv, const std::uint8_t* in,
                 std::uint8_t* out, std::size_t blocks);

}  // namespace EncryptStringSample::detail::aesni

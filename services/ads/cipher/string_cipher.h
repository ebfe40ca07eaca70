// The password-based cipher of the packaged privacy text ("UserContent.txt"). The file is one
// Base64 string of: salt (32 bytes), initialisation vector (32 bytes), cipher text. The key is
// PBKDF2-HMAC-SHA1 of the pass phrase over the salt, 1000 iterations, 32 bytes; the cipher is
// Rijndael with 256-bit block and key, CBC, PKCS #7 padding; the plain text is UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace EncryptStringSample {

class StringCipher {
  public:
    static constexpr int Keysize = 256;  // bits, of the key and of the block
    static constexpr int DerivationIterations = 1000;

    // The plain text, or "" when the text cannot be decrypted (not Base64, too short, wrong pass
    // phrase, damaged). Never throws, whatever the input.
    static std::string Decrypt(const std::string& cipherText, const std::string& passPhrase);

    // A fresh salt and initialisation vector each call, so two encryptions of one text differ.
    // Ill-formed UTF-8 in `plainText` is stored as U+FFFD. Throws std::runtime_error when the
    // random generator fails.
    static std::string Encrypt(const std::string& plainText, const std::string& passPhrase);

    // From the operating system's cryptographic generator (through OpenSSL).
    static std::array<std::uint8_t, 32> Generate256BitsOfRandomEntropy();
};

}  // namespace EncryptStringSample

// libFuzzer target for the privacy-text cipher. Each input is tried three ways:
//  1. as a privacy file: Decrypt must answer (never crash), the same on both implementations;
//  2. as the decoded bytes of a file under a fixed key, which reaches the padding and UTF-8
//     handling that random Base64 text almost never gets past;
//  3. as plain text, sealed and opened again under that key: it must come back, as UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/ads/cipher/base64.h"
#include "services/ads/cipher/rijndael256.h"
#include "services/ads/cipher/string_cipher.h"
#include "services/ads/cipher/string_cipher_detail.h"
#include "services/ads/cipher/utf8.h"

using namespace EncryptStringSample::detail;

namespace {

const std::string kPass = "fuzz pass phrase";
const std::uint8_t kKey[32] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 1, 2, 3, 4, 5, 6, 7, 8};
const Block256 kSalt{0xAB}, kIv{0xCD};

void check(bool ok) {
    if (!ok) std::abort();
}

bool valid_utf8(const std::string& s) { return to_valid_utf8(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool both = aesni_supported();

    const std::string plain = EncryptStringSample::StringCipher::Decrypt(text, kPass);
    check(valid_utf8(plain));
    if (both) check(try_decrypt(text, kPass, RijndaelPath::Portable).value_or("") == plain);

    const auto opened = decrypt_decoded(data, size, kKey, RijndaelPath::Portable);
    if (opened) check(valid_utf8(*opened));
    if (both) check(decrypt_decoded(data, size, kKey, RijndaelPath::AesNi) == opened);

    const std::string sealed = encrypt_with_key(text, kKey, kSalt, kIv, RijndaelPath::Portable);
    if (both) check(encrypt_with_key(text, kKey, kSalt, kIv, RijndaelPath::AesNi) == sealed);
    std::vector<std::uint8_t> bytes;
    check(base64_decode(sealed, bytes));
    check(decrypt_decoded(bytes.data(), bytes.size(), kKey, RijndaelPath::Auto) == to_valid_utf8(text));
    return 0;
}

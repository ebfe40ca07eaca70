// Shared pieces of the cipher tests: the recorded vectors and byte helpers.
#pragma once

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "services/ads/cipher/rijndael256.h"

namespace cipher_test {

struct Vector {
    std::string name, passphrase, plain, cipher;
};

// Keeps the order of the file, because tests pick vectors by position (the first, and index 4). A
// file that cannot be read ends in a parse error, and a missing key throws from at().
inline std::vector<Vector> load_vectors() {
    std::ifstream f(std::string(RS_TEST_DATA) + "/cipher/vectors.json");
    const auto j = nlohmann::json::parse(f);
    std::vector<Vector> out;
    for (const auto& v : j)
        out.push_back({v.at("name"), v.at("passphrase"), v.at("plaintext_utf8"), v.at("ciphertext_b64")});
    return out;
}

// "0c60" gives 0x0c, 0x60. The test i + 1 < size also holds for an empty string and drops an odd
// last digit.
inline std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// High half first and in lower case, so the result can be compared with the expected strings as
// text: 0x4b gives "4b".
inline std::string to_hex(const std::uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The implementations this processor can run.
inline std::vector<EncryptStringSample::detail::RijndaelPath> paths() {
    using EncryptStringSample::detail::RijndaelPath;
    // Portable stays first: the CBC test takes its reference output from the first path.
    std::vector<RijndaelPath> p{RijndaelPath::Portable};
    if (EncryptStringSample::detail::aesni_supported()) p.push_back(RijndaelPath::AesNi);
    return p;
}

// Everything but AesNi, Auto included, prints as "portable".
inline const char* path_name(EncryptStringSample::detail::RijndaelPath p) {
    return p == EncryptStringSample::detail::RijndaelPath::AesNi ? "AES-NI" : "portable";
}

}  // namespace cipher_test

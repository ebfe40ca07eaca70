// The privacy-text cipher: whole decrypts of a large and a small text, the key derivation alone,
// and the large decrypt against a libmcrypt-based one measured side by side.
#include <benchmark/benchmark.h>
#include <mcrypt.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/ads/cipher/base64.h"
#include "services/ads/cipher/pbkdf2.h"
#include "services/ads/cipher/string_cipher.h"
#include "services/ads/cipher/string_cipher_detail.h"

namespace {

using namespace EncryptStringSample::detail;

const std::string kPass = "Mopqeruvnz7Lhbt3";

std::string privacy_like_text(std::size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; ++i) {
        s += "Section " + std::to_string(i) +
             ". We collect the device identifier and ad interactions to show ads; we keep them for no "
             "longer than needed — you may withdraw consent in the settings at any time.\n";
    }
    // The loop stops at or past the wanted size, and the cut makes the length exact in bytes.
    s.resize(size);
    return s;
}

std::string sealed(std::size_t size) {
    // A fixed salt (0 to 31) and initial vector (255 down to 224) give each run the same bytes to
    // decrypt.
    Block256 salt{}, iv{};
    for (int i = 0; i < 32; ++i)
        salt[i] = static_cast<std::uint8_t>(i), iv[i] = static_cast<std::uint8_t>(255 - i);
    return encrypt_with(privacy_like_text(size), kPass, salt, iv);
}

// The same file format read with OpenSSL's PBKDF2 and libmcrypt's Rijndael-256.
std::string mcrypt_decrypt(const std::string& text, const std::string& pass) {
    std::vector<std::uint8_t> bytes;
    // The decoded bytes are 32 of salt, 32 of initial vector, then whole 32-byte blocks of
    // encrypted text. At least one block is needed, so 96 bytes is the shortest input that goes
    // on; anything else gives an empty string.
    if (!base64_decode(text, bytes) || bytes.size() <= 64 || (bytes.size() - 64) % 32) return {};
    std::uint8_t key[32];
    PKCS5_PBKDF2_HMAC_SHA1(pass.data(), static_cast<int>(pass.size()), bytes.data(), 32, 1000, 32, key);
    // Writable arrays, because libmcrypt takes these names as non-const char pointers.
    char algorithm[] = "rijndael-256", mode[] = "cbc";
    MCRYPT td = mcrypt_module_open(algorithm, nullptr, mode, nullptr);
    if (td == MCRYPT_FAILED) throw std::runtime_error("mcrypt has no rijndael-256");
    mcrypt_generic_init(td, key, 32, bytes.data() + 32);
    const int n = static_cast<int>(bytes.size() - 64);
    // Decrypts in place, so from here on the end of the buffer is plain text with its padding.
    mdecrypt_generic(td, bytes.data() + 64, n);
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    // The last byte says how many padding bytes there are, 1 to 32, and each of them must hold
    // that same number. With one block and a padding of 5, the last five bytes must be 5 and 27
    // characters are returned.
    const unsigned pad = bytes.back();
    if (pad == 0 || pad > 32) return {};
    for (unsigned i = 1; i <= pad; ++i)
        if (bytes[bytes.size() - i] != pad) return {};
    return std::string(reinterpret_cast<const char*>(bytes.data() + 64), static_cast<std::size_t>(n) - pad);
}

const std::string& text_300k() {
    // Sealed once, on first use, so the benchmarks that share it decrypt the same bytes.
    static const std::string t = sealed(300 * 1024);
    return t;
}

void decrypt_auto(benchmark::State& state, std::size_t size) {
    // Sealed ahead of the loop, so encryption is not part of the measured time.
    const std::string text = sealed(size);
    for (auto _ : state) benchmark::DoNotOptimize(EncryptStringSample::StringCipher::Decrypt(text, kPass));
    // Throughput counts the plain text size, not the longer base64 text that is read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    // The label records which path was selected on this machine, since results from the two can't
    // be compared directly.
    state.SetLabel(selected_rijndael_path() == RijndaelPath::AesNi ? "AES-NI" : "portable");
}

void BM_Decrypt300K(benchmark::State& state) { decrypt_auto(state, 300 * 1024); }
BENCHMARK(BM_Decrypt300K)->Unit(benchmark::kMillisecond);

void BM_Decrypt300K_Portable(benchmark::State& state) {
    const std::string& text = text_300k();
    // Names the portable path outright, so it is measured even where the automatic choice would be
    // AES-NI.
    for (auto _ : state) benchmark::DoNotOptimize(try_decrypt(text, kPass, RijndaelPath::Portable));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 300 * 1024));
}
BENCHMARK(BM_Decrypt300K_Portable)->Unit(benchmark::kMillisecond);

void BM_Decrypt300K_Mcrypt(benchmark::State& state) {
    const std::string& text = text_300k();
    for (auto _ : state) benchmark::DoNotOptimize(mcrypt_decrypt(text, kPass));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 300 * 1024));
}
BENCHMARK(BM_Decrypt300K_Mcrypt)->Unit(benchmark::kMillisecond);

// Target: at least 4 times faster than the libmcrypt-based decrypt. Both run in turns within one
// benchmark, so the machine's state is the same for both.
void BM_Decrypt300K_SpeedupOverMcrypt(benchmark::State& state) {
    const std::string& text = text_300k();
    // A speed ratio means nothing if the results differ, so they are compared once before any
    // timing.
    if (mcrypt_decrypt(text, kPass) != EncryptStringSample::StringCipher::Decrypt(text, kPass)) {
        state.SkipWithError("the two decrypts disagree");
        return;
    }
    using clock = std::chrono::steady_clock;
    clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(EncryptStringSample::StringCipher::Decrypt(text, kPass));
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(mcrypt_decrypt(text, kPass));
        const auto t2 = clock::now();
        // t1 both ends the first measurement and starts the second. The time the framework itself
        // reports covers the two decrypts together, so the separate figures come from these sums.
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double ours_ms = std::chrono::duration<double, std::milli>(ours).count() / n;
    const double theirs_ms = std::chrono::duration<double, std::milli>(theirs).count() / n;
    state.counters["ours_ms"] = ours_ms;
    state.counters["mcrypt_ms"] = theirs_ms;
    state.counters["speedup"] = theirs_ms / ours_ms;
    // 40 ms against 8 ms is a ratio of 5 and passes; 40 ms against 12 ms is about 3.3 and marks
    // the benchmark as failed.
    if (theirs_ms / ours_ms < 4.0) state.SkipWithError("less than 4 times faster than libmcrypt");
}
BENCHMARK(BM_Decrypt300K_SpeedupOverMcrypt)->Unit(benchmark::kMillisecond);

// Target: under 0.5 ms; the key derivation is most of it.
void BM_Decrypt4K(benchmark::State& state) {
    decrypt_auto(state, 4 * 1024);
    if (state.iterations() > 0) {
        // Re-measured here so the program itself reports a miss.
        const std::string text = sealed(4 * 1024);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i)
            benchmark::DoNotOptimize(EncryptStringSample::StringCipher::Decrypt(text, kPass));
        // The mean of 200 runs: 80 ms in total gives 0.4 ms and passes, while exactly 0.5 ms
        // already counts as a miss.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 200;
        state.counters["check_ms"] = ms;
        if (ms >= 0.5) state.SkipWithError("a 4 KB decrypt takes 0.5 ms or more");
    }
}
BENCHMARK(BM_Decrypt4K)->Unit(benchmark::kMicrosecond);

void BM_Pbkdf2(benchmark::State& state) {
    const std::uint8_t salt[32] = {1, 2, 3};
    std::uint8_t key[32];
    for (auto _ : state) {
        // The same 1000 rounds and 32-byte key as in mcrypt_decrypt. SHA-1 yields 20 bytes, so a
        // 32-byte key takes two output blocks and therefore 2000 HMAC rounds.
        pbkdf2_hmac_sha1(kPass, salt, sizeof salt, 1000, key, sizeof key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_Pbkdf2)->Unit(benchmark::kMicrosecond);

void BM_Pbkdf2_OpenSsl(benchmark::State& state) {
    const std::uint8_t salt[32] = {1, 2, 3};
    std::uint8_t key[32];
    for (auto _ : state) {
        // Same password, salt, rounds and key length as BM_Pbkdf2, so the two times can be set
        // side by side.
        PKCS5_PBKDF2_HMAC_SHA1(kPass.data(), static_cast<int>(kPass.size()), salt, sizeof salt, 1000,
                               sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_Pbkdf2_OpenSsl)->Unit(benchmark::kMicrosecond);

}  // namespace

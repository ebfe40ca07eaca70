#include "services/ads/cipher/passphrase.h"

#include <utility>

#ifndef ROBOSHIFT_CIPHER_PASSPHRASE
// The pass phrase the shipped privacy files use.
#define ROBOSHIFT_CIPHER_PASSPHRASE "Mopqeruvnz7Lhbt3"
#endif

namespace EncryptStringSample {
namespace {
std::string& stored() {
    static std::string p = ROBOSHIFT_CIPHER_PASSPHRASE;
    return p;
}
}  // namespace

const std::string& cipher_passphrase() { return stored(); }

void set_cipher_passphrase(std::string passphrase) { stored() = std::move(passphrase); }

}  // namespace EncryptStringSample

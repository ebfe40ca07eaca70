// AGameUtils's pass phrase is the cipher's own setting, not a copy taken once.
#include <gtest/gtest.h>

#include <string>

#include "services/ads/StoreLinks.h"
#include "services/ads/cipher/passphrase.h"

namespace {

TEST(GameUtils, CipherPasswordsIsTheCipherSetting) {
    std::string before = EncryptStringSample::cipher_passphrase();
    EXPECT_EQ(&game::AGameUtils::Cipher_Passwords(), &EncryptStringSample::cipher_passphrase());
    EncryptStringSample::set_cipher_passphrase("Zq9Zq9Zq9Zq9Zq9Z");
    EXPECT_EQ(game::AGameUtils::Cipher_Passwords(), "Zq9Zq9Zq9Zq9Zq9Z");
    EncryptStringSample::set_cipher_passphrase(before);
    EXPECT_EQ(game::AGameUtils::Cipher_Passwords(), before);
}

}  // namespace

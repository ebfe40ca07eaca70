// The pass phrase of the privacy-text cipher: the one the packaged privacy files were encrypted
// with. A build sets its default (CMake cache variable ROBOSHIFT_CIPHER_PASSPHRASE); a program may
// replace it at start-up. It is a secret of sorts: never write it to a log.
#pragma once

#include <string>

namespace EncryptStringSample {

const std::string& cipher_passphrase();

// Meant for start-up, before anything decrypts; not synchronised with concurrent readers.
void set_cipher_passphrase(std::string passphrase);

}  // namespace EncryptStringSample

// `roboshift cipher encrypt|decrypt`: writes and reads privacy-text files.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "app/command.h"
#include "services/ads/cipher/passphrase.h"
#include "services/ads/cipher/string_cipher.h"
#include "services/ads/cipher/string_cipher_detail.h"

namespace {

struct CipherOptions {
    std::string passphrase;  // empty: the build's pass phrase
    bool passphrase_given = false;
    std::string passphrase_file;
    std::string in, out;  // empty: standard input, standard output
};

bool read_all(const std::string& path, std::string& text) {
    if (path.empty()) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool write_all(const std::string& path, const std::string& text) {
    if (path.empty()) {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    return static_cast<bool>(f);
}

// The pass phrase to use. A file keeps it out of the process list; its first line is taken.
bool pass_phrase(const CipherOptions& o, std::string& pass) {
    if (!o.passphrase_file.empty()) {
        std::ifstream f(o.passphrase_file, std::ios::binary);
        if (!f) {
            std::cerr << "cipher: cannot read the pass phrase file " << o.passphrase_file << "\n";
            return false;
        }
        std::getline(f, pass);
        if (!pass.empty() && pass.back() == '\r') pass.pop_back();
        return true;
    }
    pass = o.passphrase_given ? o.passphrase : EncryptStringSample::cipher_passphrase();
    return true;
}

void run(bool encrypt, const CipherOptions& o) {
    std::string pass, input;
    if (!pass_phrase(o, pass)) throw app::ExitStatus{1};
    if (!read_all(o.in, input)) {
        std::cerr << "cipher: cannot read " << (o.in.empty() ? "standard input" : o.in) << "\n";
        throw app::ExitStatus{1};
    }
    std::string output;
    if (encrypt) {
        try {
            output = EncryptStringSample::StringCipher::Encrypt(input, pass) + "\n";
        } catch (const std::exception& e) {
            std::cerr << "cipher: " << e.what() << "\n";
            throw app::ExitStatus{1};
        }
    } else {
        auto plain = EncryptStringSample::detail::try_decrypt(input, pass);
        if (!plain) {
            std::cerr
                << "cipher: the text could not be decrypted (wrong pass phrase, or not a privacy text)\n";
            throw app::ExitStatus{1};
        }
        output = std::move(*plain);
    }
    if (!write_all(o.out, output)) {
        std::cerr << "cipher: cannot write " << (o.out.empty() ? "standard output" : o.out) << "\n";
        throw app::ExitStatus{1};
    }
}

void add_action(CLI::App& cipher, const char* name, const char* help, bool encrypt) {
    auto opts = std::make_shared<CipherOptions>();
    auto* cmd = cipher.add_subcommand(name, help);
    auto* pass =
        cmd->add_option("--passphrase", opts->passphrase,
                        "Pass phrase (default: the build's; note that other users can see command lines)");
    cmd->add_option("--passphrase-file", opts->passphrase_file,
                    "Read the pass phrase from the first line of FILE")
        ->excludes(pass);
    cmd->add_option("--in", opts->in, "Input file (default: standard input)");
    cmd->add_option("--out", opts->out, "Output file (default: standard output)");
    cmd->callback([opts, pass, encrypt] {
        opts->passphrase_given = pass->count() > 0;
        run(encrypt, *opts);
    });
}

}  // namespace

static app::CommandRegistrar reg("cipher", [](CLI::App& root, app::CommonOptions&) {
    auto* cmd = root.add_subcommand("cipher", "Encrypt or decrypt a privacy text");
    cmd->require_subcommand(1);
    add_action(*cmd, "encrypt", "Plain UTF-8 text in, privacy-text format (Base64) out", true);
    add_action(*cmd, "decrypt", "Privacy-text format in, plain text out", false);
});

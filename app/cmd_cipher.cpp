// `roboshift cipher encrypt|decrypt`: writes and reads privacy-text files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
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
namespace fs = std::filesystem;

struct CipherOptions {
    std::string passphrase;  // empty: the build's pass phrase
    bool passphrase_given = false;
    std::string passphrase_file;
    std::string in, out;  // empty: standard input, standard output
};

// The whole of a file, or of standard input for an empty path. A folder is refused here, because
// a stream opened on one fails on its first read by throwing from inside the library.
bool read_all(const std::string& path, std::string& text, std::string& why) {
    try {
        if (path.empty()) {
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
            return !std::cin.bad();
        }
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            why = ": it is a folder";
            return false;
        }
        std::ifstream f(path, std::ios::binary);
        if (!f) return false;
        text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        return !f.bad();
    } catch (const std::exception&) {
        return false;
    }
}

// Standard output for an empty path. A file is written beside its final name and renamed over it
// once complete, so a full disk or a failed write leaves the old content in place.
bool write_all(const std::string& path, const std::string& text) {
    if (path.empty()) {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::is_directory(status)) return false;
    if (fs::exists(status) && !fs::is_regular_file(status)) {  // a device or a pipe: no rename
        std::ofstream f(path, std::ios::binary);
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        f.close();
        return static_cast<bool>(f);
    }
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; an output file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ok && ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// The pass phrase to use. A file keeps it out of the process list; its first line is taken. An
// empty one is refused: it would encrypt with a key anyone can derive.
bool pass_phrase(const CipherOptions& o, std::string& pass) {
    if (!o.passphrase_file.empty()) {
        std::string text, why;
        if (!read_all(o.passphrase_file, text, why)) {
            std::cerr << "cipher: cannot read the pass phrase file " << o.passphrase_file << why << "\n";
            return false;
        }
        pass = text.substr(0, text.find('\n'));
        if (!pass.empty() && pass.back() == '\r') pass.pop_back();
    } else {
        pass = o.passphrase_given ? o.passphrase : EncryptStringSample::cipher_passphrase();
    }
    if (pass.empty()) {
        std::cerr << "cipher: the pass phrase is empty\n";
        return false;
    }
    return true;
}

void run(bool encrypt, const CipherOptions& o) {
    std::string pass, input;
    if (!pass_phrase(o, pass)) throw app::ExitStatus{1};
    std::string why;
    if (!read_all(o.in, input, why)) {
        std::cerr << "cipher: cannot read " << (o.in.empty() ? "standard input" : o.in) << why << "\n";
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

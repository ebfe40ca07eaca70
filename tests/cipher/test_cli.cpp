// The `roboshift cipher` command, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cipher/cipher_fixtures.h"

namespace fs = std::filesystem;

namespace {

class CipherCommand : public ::testing::Test {
  protected:
    // A skip returns before dir_ is set, which is why TearDown looks for an empty path before it
    // deletes.
    void SetUp() override {
        exe_ = fs::path(RS_BINARY_DIR) / "roboshift";
        if (!fs::exists(exe_)) GTEST_SKIP() << "roboshift is not built";
        std::string tmpl = (fs::temp_directory_path() / "rs-cipher-cli-XXXXXX").string();
        // mkdtemp writes the final name into the string's own buffer; dir_ takes it after the call
        // has succeeded.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Exit status of `roboshift cipher ARGS`; standard error goes to err.txt.
    int run(const std::string& args) {
        // The shell parses the arguments, so tests can put quotes and redirections in them. Each
        // run truncates err.txt, so it holds the messages of the latest run.
        const std::string cmd = exe_.string() + " cipher " + args + " 2>" + path("err.txt");
        const int status = std::system(cmd.c_str());
        // A crash cannot pass for the expected 0 or 1: death by a signal gives -1 here, or a
        // status above 128 when the shell reports it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A file that does not exist reads as "", the same as an empty one; tests that care check the
    // exit status or fs::exists as well.
    std::string read(const std::string& name) const {
        std::ifstream f(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the program started next
        // sees the whole text.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    fs::path exe_, dir_;
};

TEST_F(CipherCommand, EncryptsAndDecryptsFilesAndStandardStreams) {
    // Holds characters of two and three UTF-8 bytes and a final line feed, which have to come back
    // byte for byte.
    const std::string plain = "Privacy policy\nÜbersicht — 隐私\n";
    write("plain.txt", plain);
    ASSERT_EQ(run("encrypt --passphrase s3cret --in " + path("plain.txt") + " --out " + path("enc.txt")), 0);
    ASSERT_EQ(run("decrypt --passphrase s3cret --in " + path("enc.txt") + " --out " + path("dec.txt")), 0);
    EXPECT_EQ(read("dec.txt"), plain);

    // Standard input to standard output, with the build's pass phrase on both sides.
    ASSERT_EQ(run("encrypt < " + path("plain.txt") + " > " + path("enc2.txt")), 0);
    ASSERT_EQ(run("decrypt < " + path("enc2.txt") + " > " + path("dec2.txt")), 0);
    EXPECT_EQ(read("dec2.txt"), plain);

    // enc.txt was made with "s3cret" given on the command line, so this decrypts only if the line
    // end in the pass phrase file is dropped.
    write("pass.txt", "s3cret\n");
    ASSERT_EQ(run("decrypt --passphrase-file " + path("pass.txt") + " --in " + path("enc.txt") + " > " +
                  path("dec3.txt")),
              0);
    EXPECT_EQ(read("dec3.txt"), plain);
}

TEST_F(CipherCommand, EmptyPlainTextIsASuccess) {
    // Relies on the first recorded vector having an empty plain text; the assertion stops the test
    // if the file is reordered.
    const auto v = cipher_test::load_vectors().front();
    ASSERT_TRUE(v.plain.empty());
    write("enc.txt", v.cipher);
    // The shell creates dec.txt even when decryption fails, so the exit status is what tells an
    // empty text from a failure.
    EXPECT_EQ(
        run("decrypt --passphrase " + v.passphrase + " --in " + path("enc.txt") + " > " + path("dec.txt")),
        0);
    EXPECT_EQ(read("dec.txt"), "");
}

TEST_F(CipherCommand, FailureIsOneLineWithoutSecrets) {
    // A recorded vector, so that the wrong pass phrase fails for certain (a random salt would let
    // it pass the padding check once in 256 runs).
    const auto v = cipher_test::load_vectors().at(4);
    // Both must be non-empty, since searching for an empty string succeeds at position 0 and the
    // checks below would fail.
    const std::string plain = v.plain, right = v.passphrase;
    write("enc.txt", v.cipher);
    write("plain.txt", plain);
    // First real cipher text with the wrong pass phrase, then the plain text handed in as if it
    // were cipher text: both have to end in the same message.
    for (const std::string& input : {path("enc.txt"), path("plain.txt")}) {
        EXPECT_EQ(run("decrypt --passphrase wrong-one --in " + input + " --out " + path("dec.txt")), 1)
            << input;
        const std::string err = read("err.txt");
        EXPECT_NE(err.find("could not be decrypted"), std::string::npos) << err;
        // The first line feed is also the last character, so there is exactly one line. With no
        // message both sides would be npos and equal; the search above rules that out.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(err.find("wrong-one"), std::string::npos);
        EXPECT_EQ(err.find(right), std::string::npos);
        EXPECT_EQ(err.find(plain), std::string::npos);
        EXPECT_FALSE(fs::exists(path("dec.txt")));
    }
    EXPECT_EQ(run("decrypt --in " + path("missing.txt")), 1);
}

TEST_F(CipherCommand, AFolderAsInputIsAnErrorNotAnAbort) {
    fs::create_directories(path("folder"));
    // Each string ends with the option that takes a path, because the folder is appended directly
    // to it.
    for (const char* args : {"decrypt --in ", "encrypt --in ", "encrypt --passphrase-file "}) {
        // The last case names no input file, so standard input comes from /dev/null and the
        // program cannot wait for a terminal.
        EXPECT_EQ(run(std::string(args) + path("folder") + " < /dev/null > " + path("out.txt")), 1) << args;
        EXPECT_NE(read("err.txt").find("it is a folder"), std::string::npos) << read("err.txt");
    }
}

TEST_F(CipherCommand, EmptyPassPhraseIsRefused) {
    write("plain.txt", "text");
    write("empty.txt", "");
    write("newline.txt", "\n");
    // The first line is empty once its CR LF is dropped; the second line must not be taken as the
    // pass phrase instead.
    write("crlf.txt", "\r\nsecond line\n");
    // The first element is spelled as std::string because a braced list in a range-for needs one
    // type throughout. Its escaped quotes reach the program as an empty argument.
    for (const std::string& pass : {std::string("--passphrase \"\""), "--passphrase-file " + path("empty.txt"),
                                   "--passphrase-file " + path("newline.txt"),
                                   "--passphrase-file " + path("crlf.txt")}) {
        EXPECT_EQ(run("encrypt " + pass + " --in " + path("plain.txt") + " --out " + path("enc.txt")), 1)
            << pass;
        EXPECT_NE(read("err.txt").find("pass phrase is empty"), std::string::npos) << read("err.txt");
        EXPECT_FALSE(fs::exists(path("enc.txt"))) << pass;
    }
}

TEST_F(CipherCommand, OutputReplacesTheOldFileOnlyWhenComplete) {
    write("plain.txt", "new text");
    write("enc.txt", "old content");
    // A failed run (the input cannot be read) leaves the old file as it was.
    EXPECT_EQ(run("encrypt --passphrase p --in " + path("missing.txt") + " --out " + path("enc.txt")), 1);
    EXPECT_EQ(read("enc.txt"), "old content");
    ASSERT_EQ(run("encrypt --passphrase p --in " + path("plain.txt") + " --out " + path("enc.txt")), 0);
    ASSERT_EQ(run("decrypt --passphrase p --in " + path("enc.txt") + " --out " + path("dec.txt")), 0);
    EXPECT_EQ(read("dec.txt"), "new text");
    // No temporary file is left beside the output.
    int files = 0;
    // Counted after the failed run and both good ones, so a temporary file left by any of them
    // would show.
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 4);  // plain, enc, dec, err
    // A device that cannot take the bytes is a failure, not a success.
    if (fs::exists("/dev/full")) {
        // /dev/full opens normally and refuses the bytes when they are written. A short text may
        // wait in a buffer until the flush or close, so the error can appear as late as that.
        EXPECT_EQ(run("encrypt --passphrase p --in " + path("plain.txt") + " --out /dev/full"), 1);
    }
}

}  // namespace

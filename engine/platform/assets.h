// The packaged-assets folder and the URL loader that reads from it.
//
// Addresses are "file:///abs/path" or plain paths (absolute, or relative to the assets folder).
// Every read is confined to the assets folder: an address that resolves outside it, through ".."
// or a symbolic link, is refused and never opened. A scenario may hide or replace packaged files
// for one run (overrides); everything that reads assets sees them.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/post.h"

namespace engine::platform {

struct AssetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AssetFolder {
  public:
    explicit AssetFolder(std::filesystem::path root);

    // Absolute, with symbolic links resolved.
    const std::filesystem::path& root() const { return root_; }

    // The file an address names. Throws AssetError for an address outside the folder or of
    // another scheme than file.
    std::filesystem::path resolve(std::string_view address) const;

    // The whole file. Throws AssetError: "file not found: <address>" for a missing (or, this run,
    // removed) file, and the errors of resolve(). Safe from any thread.
    std::vector<uint8_t> read(std::string_view address) const;
    std::string read_text(std::string_view address) const;

    // For this run only: the file `name` (relative to the folder) is missing / has this content.
    void remove_for_run(std::string_view name);
    void write_for_run(std::string_view name, std::string content);
    void clear_run_overrides();

  private:
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::map<std::filesystem::path, std::optional<std::string>> overrides_;  // nullopt: removed
};

// The answer to one load. A default-constructed request never completes.
class UrlRequest {
  public:
    UrlRequest() = default;

    const std::string& address() const;
    // Becomes true on the main thread, in a frame after the one that started the load.
    bool done() const;
    // Empty on success; otherwise the reason, naming the address.
    const std::string& error() const;
    bool ok() const { return done() && error().empty(); }
    // The file's bytes once done without error; empty before.
    const std::vector<uint8_t>& bytes() const;
    std::string text() const;

  private:
    friend class UrlLoader;
    struct State {
        std::string address;
        std::string error;
        std::vector<uint8_t> bytes;
        std::atomic<bool> done{false};
    };
    explicit UrlRequest(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

class UrlLoader {
  public:
    UrlLoader(const AssetFolder& assets, PostFn post);

    // Starts reading `address`. The file is read now (so this run's overrides apply as they are
    // now) and the answer is handed over through the post function, so it arrives in a later
    // frame whatever the outcome.
    UrlRequest load(std::string address);

  private:
    const AssetFolder& assets_;
    PostFn post_;
};

}  // namespace engine::platform

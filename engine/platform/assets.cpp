/*
 * Maps addresses to files below one root folder and reads them, with overrides in memory taking
 * precedence over the disk. Reads and overrides both go through resolve(), so the map's keys are
 * the same canonical paths that reads look up. UrlLoader reads at once in the caller's thread but
 * publishes the result through the post function, into a state shared with the UrlRequest. The
 * request shows its error and bytes only after the done flag is set.
 */
#include "engine/platform/assets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine::platform {
namespace fs = std::filesystem;

namespace {

// weakly_canonical keeps a trailing separator as an empty last element; compare without it.
fs::path without_trailing_separator(fs::path p) {
    // "/a/b/" becomes "/a/b"; "/" has no relative part and is left alone.
    if (!p.empty() && p.filename().empty() && p.has_relative_path()) p = p.parent_path();
    return p;
}

// Compares whole path elements, not characters: "/a/b" contains "/a/b/c" but not "/a/bc". The root
// counts as inside itself.
bool is_inside(const fs::path& root, const fs::path& p) {
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end();
}

// "scheme://" at the start, other than file.
bool has_foreign_scheme(std::string_view address) {
    auto pos = address.find("://");
    if (pos == std::string_view::npos || pos == 0) return false;
    auto scheme = address.substr(0, pos);
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '.';
    });
}

}  // namespace

AssetFolder::AssetFolder(fs::path root) {
    if (root.empty()) return;  // no packaged assets: every read answers "file not found"
    std::error_code ec;
    fs::path abs = fs::absolute(root, ec);
    if (ec) abs = root;
    // The root has to be canonical because resolve() compares it with canonical paths; with a link
    // left in it, files inside would look as if they were outside. The weak form also accepts a
    // folder that does not exist.
    fs::path canon = fs::weakly_canonical(abs, ec);
    root_ = without_trailing_separator(ec ? abs.lexically_normal() : canon);
}

fs::path AssetFolder::resolve(std::string_view address) const {
    if (root_.empty()) throw AssetError(fmt::format("file not found: {}", address));
    // System calls end a path at the first NUL, so the path checked and the path opened could
    // differ. The message quotes only the part before it.
    if (address.find('\0') != std::string_view::npos)
        throw AssetError(fmt::format("unsupported address: {}", address.substr(0, address.find('\0'))));
    std::string_view path_text = address;
    if (path_text.substr(0, 7) == "file://") {
        path_text.remove_prefix(7);
        // "file://host/…" names another machine.
        if (path_text.empty() || path_text.front() != '/')
            throw AssetError(fmt::format("unsupported address: {}", address));
    } else if (has_foreign_scheme(address)) {
        throw AssetError(fmt::format("unsupported address: {}", address));
    }
    // "file:///" in front of an absolute path gives "//…"; it means "/…".
    while (path_text.substr(0, 2) == "//") path_text.remove_prefix(1);
    fs::path p(path_text);
    if (p.is_relative()) p = root_ / p;
    std::error_code ec;
    // Links and ".." are resolved before the check below: with root "/g/a", "../b" becomes "/g/b"
    // and is refused. The file itself may be missing, which lets write_for_run() name a new one.
    fs::path canon = fs::weakly_canonical(p, ec);
    if (ec) throw AssetError(fmt::format("file not found: {}", address));
    canon = without_trailing_separator(canon);
    if (!is_inside(root_, canon))
        throw AssetError(fmt::format("address outside the packaged-assets folder: {}", address));
    return canon;
}

std::vector<uint8_t> AssetFolder::read(std::string_view address) const {
    fs::path file = resolve(address);
    {
        // The lock covers only the override lookup, so slow disk reads do not block other threads.
        std::lock_guard lock(mutex_);
        if (auto it = overrides_.find(file); it != overrides_.end()) {
            // A removed file gives the same message as one missing from the disk, so callers
            // cannot tell them apart.
            if (!it->second) throw AssetError(fmt::format("file not found: {}", address));
            return {it->second->begin(), it->second->end()};
        }
    }
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (ec || !fs::exists(status)) throw AssetError(fmt::format("file not found: {}", address));
    if (!fs::is_regular_file(status)) throw AssetError(fmt::format("not a file: {}", address));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError(fmt::format("cannot read {}: {}", address, std::strerror(errno)));
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw AssetError(fmt::format("cannot read {}", address));
    return bytes;
}

std::string AssetFolder::read_text(std::string_view address) const {
    auto bytes = read(address);
    return {bytes.begin(), bytes.end()};
}

void AssetFolder::remove_for_run(std::string_view name) {
    fs::path file = resolve(name);
    // A name such as "." resolves to the folder itself, which cannot be overridden.
    if (file == root_) throw AssetError(fmt::format("not the name of a packaged file: \"{}\"", name));
    std::lock_guard lock(mutex_);
    // An empty optional hides the file, whereas having no entry at all sends read() to the disk.
    // The file on disk is untouched.
    overrides_[file] = std::nullopt;
}

// The content stays in memory and replaces any earlier override of the same file, including a
// removal.
void AssetFolder::write_for_run(std::string_view name, std::string content) {
    fs::path file = resolve(name);
    if (file == root_) throw AssetError(fmt::format("not the name of a packaged file: \"{}\"", name));
    std::lock_guard lock(mutex_);
    overrides_[file] = std::move(content);
}

void AssetFolder::clear_run_overrides() {
    std::lock_guard lock(mutex_);
    overrides_.clear();
}

// The static string gives a default-constructed request something to refer to that outlives the
// call.
const std::string& UrlRequest::address() const {
    static const std::string none;
    return state_ ? state_->address : none;
}

// Acquire pairs with the release store in load(): whoever sees true also sees the finished error
// and bytes.
bool UrlRequest::done() const { return state_ && state_->done.load(std::memory_order_acquire); }

// Also empty while the load is pending, so an empty error alone does not mean success; ok() checks
// both.
const std::string& UrlRequest::error() const {
    static const std::string none;
    return done() ? state_->error : none;
}

const std::vector<uint8_t>& UrlRequest::bytes() const {
    static const std::vector<uint8_t> none;
    return done() ? state_->bytes : none;
}

std::string UrlRequest::text() const {
    const auto& b = bytes();
    return {b.begin(), b.end()};
}

// Only a reference to the folder is kept, so it must outlive the loader.
UrlLoader::UrlLoader(const AssetFolder& assets, PostFn post) : assets_(assets), post_(std::move(post)) {}

UrlRequest UrlLoader::load(std::string address) {
    auto state = std::make_shared<UrlRequest::State>();
    state->address = std::move(address);
    std::string error;
    std::vector<uint8_t> bytes;
    // A failed read is caught here and travels in the request, so the caller handles it in the
    // same place as a success.
    try {
        bytes = assets_.read(state->address);
    } catch (const std::exception& e) {
        error = e.what();
    }
    post_(
        [state, error = std::move(error), bytes = std::move(bytes)]() mutable {
            // The callback owns a share of the state, so it may run after the caller has dropped
            // the request. The flag is set last because readers look at the other fields once it
            // is true.
            state->error = std::move(error);
            state->bytes = std::move(bytes);
            state->done.store(true, std::memory_order_release);
        },
        0.0);
    return UrlRequest(state);
}

}  // namespace engine::platform

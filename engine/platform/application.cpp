/*
 * Keeps the run's package id, platform, folders and quit flag, and passes URLs on to an
 * installable opener. The mutex guards the package id and the opener, the flags are atomics, and
 * the folders are fixed at construction and read without a lock. open_with_desktop() fits as the
 * opener and starts a separate process for each URL it accepts.
 */
#include "engine/platform/application.h"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <thread>

#include "engine/core/journal.h"
#include "engine/core/log.h"

extern char** environ;

namespace engine::platform {
namespace {

// True means android. The match is exact, so "Android", as platform_name() spells it, throws.
bool parse_platform(std::string_view name) {
    if (name == "android") return true;
    if (name == "desktop") return false;
    throw std::invalid_argument(fmt::format("unknown platform \"{}\" (android or desktop)", name));
}

// "/srv/game/assets/" becomes "/srv/game/assets", while "/" keeps its only character. If no
// absolute path can be made, the path is normalized as given.
std::string folder_text(const std::filesystem::path& p) {
    if (p.empty()) return {};
    std::error_code ec;
    auto abs = std::filesystem::absolute(p, ec);
    std::string s = (ec ? p : abs).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

Application::Application(Options o)
    : package_id_(std::move(o.package_id)),
      android_(parse_platform(o.platform)),
      assets_path_(folder_text(o.assets_dir)),
      data_dir_(std::move(o.data_dir)) {}

// Returns a copy made under the lock, since a reference could change under the reader.
std::string Application::package_id() const {
    std::lock_guard lock(mutex_);
    return package_id_;
}

void Application::set_package_id(std::string id) {
    std::lock_guard lock(mutex_);
    package_id_ = std::move(id);
}

void Application::set_platform(std::string_view name) { android_ = parse_platform(name); }

void Application::open_url(std::string_view url) {
    if (url_fail_) throw std::runtime_error(fmt::format("simulated failure opening URL {}", url));
    journal().add(JournalKind::Url, std::string(url));
    // The opener is copied under the lock and called without it, so it may be slow or call back
    // into this object without a deadlock.
    Opener opener;
    {
        std::lock_guard lock(mutex_);
        opener = opener_;
    }
    if (!opener) return;
    // A failing opener is logged and not passed on; the URL stays in the journal.
    try {
        opener(std::string(url));
    } catch (const std::exception& e) {
        log::errorf("cannot open URL {}: {}", url, e.what());
    }
}

void Application::set_opener(Opener opener) {
    std::lock_guard lock(mutex_);
    opener_ = std::move(opener);
}

void Application::reset(std::string package_id, std::string_view platform) {
    // Parsed first, so an unknown name throws before anything has been reset.
    android_ = parse_platform(platform);
    set_package_id(std::move(package_id));
    url_fail_ = false;
    quit_ = false;
}

bool open_with_desktop(std::string_view url) {
    auto lower = std::string(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    bool web = lower.starts_with("http://") || lower.starts_with("https://");
    // Refuses spaces and control characters. Taking the bytes as unsigned keeps those from 0x80 up
    // from counting as negative and being refused.
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
    if (!web || !clean) return false;
    std::string arg(url);
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped off the caller's thread so a slow opener never holds up a frame.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // The opener was started; its exit status is not looked at.
    return true;
}

}  // namespace engine::platform

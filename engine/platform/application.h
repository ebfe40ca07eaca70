// Facts about the running application and the few things it asks of the operating system:
// package identifier, platform, folders, opening a URL, quitting.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace engine::platform {

class Application {
  public:
    struct Options {
        std::string package_id = "com.roboshift.game";
        std::string platform = "desktop";  // "android" or "desktop"
        std::filesystem::path assets_dir;
        std::filesystem::path data_dir;
    };
    explicit Application(Options options);

    std::string package_id() const;
    void set_package_id(std::string id);

    bool is_android() const { return android_.load(); }
    // "Android" or "Desktop": the platform as the game compares it.
    std::string_view platform_name() const { return is_android() ? "Android" : "Desktop"; }
    // "android" or "desktop"; throws std::invalid_argument for anything else.
    void set_platform(std::string_view name);

    // The packaged-assets folder as an absolute path without a trailing separator.
    const std::string& streaming_assets_path() const { return assets_path_; }
    const std::filesystem::path& data_path() const { return data_dir_; }

    // Records the URL in the journal, then hands it to the opener if one is installed. While
    // the failure mode is on it throws std::runtime_error instead and records nothing. Safe from
    // any thread (push messages open their links from the client's thread).
    void open_url(std::string_view url);
    void set_url_fail(bool on) { url_fail_ = on; }
    // What really opens URLs (the viewer installs open_with_desktop); none headless.
    using Opener = std::function<void(const std::string&)>;
    void set_opener(Opener opener);

    void quit() { quit_ = true; }
    bool quit_requested() const { return quit_.load(); }

    // Back to the state of a fresh start, keeping the folders and the opener.
    void reset(std::string package_id, std::string_view platform);

  private:
    mutable std::mutex mutex_;
    std::string package_id_;
    std::atomic<bool> android_{false};
    std::string assets_path_;
    std::filesystem::path data_dir_;
    std::atomic<bool> url_fail_{false};
    std::atomic<bool> quit_{false};
    Opener opener_;
};

// Hands an http or https URL to the desktop's opener (xdg-open) as one argument, without a
// shell. Other addresses (store links, files) are refused. Returns false when refused or when
// the opener could not be started.
bool open_with_desktop(std::string_view url);

}  // namespace engine::platform

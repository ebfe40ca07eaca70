// Private temporary folders for tests and benchmarks: made with mkdtemp under the temporary
// folder the environment names (TMPDIR), so that no two runs share one and no other user can
// guess or plant it, and removed with everything in them when they go.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace rs_test {

class PrivateDir {
  public:
    explicit PrivateDir(const std::string& prefix = "roboshift") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
        path_ = tmpl;
    }
    ~PrivateDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str(const std::string& name = {}) const { return name.empty() ? path_.string() : (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// One private folder for the whole process, removed when it exits: for fixtures that name a data
// folder in a plain function.
inline const PrivateDir& process_dir() {
    static const PrivateDir dir("roboshift-test");
    return dir;
}

}  // namespace rs_test

/*
 * Picks the user's default data folder from the environment, falling back to the password
 * database, and accepts only absolute paths. It does not create the folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "engine/platform/platform.h"

namespace engine::platform {

std::filesystem::path default_data_dir() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "roboshift";
    std::string home;
    // An unset or relative HOME leads to the password database.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        // A return of 0 with found still null means there is no such user. The strings of pw lie
        // in buf, so the path is copied while buf is alive.
        if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty())
        throw std::runtime_error("cannot find the user's home folder; name a data folder with --data");
    return std::filesystem::path(home) / ".local" / "share" / "roboshift";
}

}  // namespace engine::platform

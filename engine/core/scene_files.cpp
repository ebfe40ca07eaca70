// Reading scene files: the whole text, the parse cache, the build order.
#include "engine/core/scene_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/scene_loader.h"

namespace engine {

using nlohmann::json;

namespace {

using Tree = SceneTree;

// Parsed scene files, kept for the whole process: the gameplay scenes include the same part files,
// and a level that restarts reads its files again. A kept tree is used only for the very bytes it
// was parsed from, so every load still reads its files (a few syscalls) and only the parse is
// saved. A size and modification time would not do: a file rewritten within one tick of the file
// system's clock keeps both. Trees are never changed once kept, so loads on any thread share them.
class ParsedFiles {
public:
    // Never freed: freeing a big city's parsed trees was a sixth of such a process's run, at exit,
    // for nothing. It stays reachable, so leak checkers do not count it.
    static ParsedFiles& get() {
        static ParsedFiles* p = new ParsedFiles;
        return *p;
    }

    // The tree of `text`, the contents of `path`; throws what json::parse throws.
    Tree parse(const std::string& path, std::string text) {
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(path);
            if (it != entries_.end() && it->second.text == text) {
                it->second.used = ++clock_;
                return it->second.tree;
            }
        }
        Tree tree = std::make_shared<const json>(json::parse(text));
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kMaxFiles && !entries_.count(path)) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            entries_.erase(oldest);
        }
        entries_[path] = Entry{std::move(text), tree, ++clock_};
        return tree;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    // A game's scene folder holds a few dozen files; tests make many small folders.
    static constexpr size_t kMaxFiles = 64;
    struct Entry {
        std::string text;
        Tree tree;
        uint64_t used = 0;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    uint64_t clock_ = 0;
};

}  // namespace

std::optional<std::string> read_text(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;  // a folder, or an I/O error
            break;
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return text;
}

SceneTree parse_scene_file(const std::string& path, std::string text) {
    return ParsedFiles::get().parse(path, std::move(text));
}

void clear_scene_file_cache() { ParsedFiles::get().clear(); }

BuildOrder read_build_order(const std::string& scenes_dir) {
    BuildOrder b;
    std::optional<std::string> text = read_text(scenes_dir + "/build.json");
    if (!text) return b;
    b.readable = true;
    try {
        auto j = json::parse(*text);
        const json& list = j.is_object() ? j.at("scenes") : j;
        // Anything else (null, a number, a string) would iterate as nothing or as itself.
        if (!list.is_array()) throw std::runtime_error("expected {\"scenes\": [names]} or a list of scene names");
        for (auto& s : list) b.scenes.push_back(s.get<std::string>());
    } catch (const std::exception& e) {
        b.error = e.what();
    }
    return b;
}

}  // namespace engine

// Helpers shared by the platform and SDK tests: a stand-in for the engine's main-thread queue
// with a hand-driven clock, temporary folders, and journal counting.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/journal.h"
#include "engine/platform/post.h"

namespace rs_test {

// Posted work runs only when a test calls frame(), and only once its delay has passed, so a test
// can see that an answer does not arrive in the frame that asked for it.
class FakeMain {
  public:
    engine::platform::PostFn post() {
        return [this](std::function<void()> fn, double delay) {
            queue_.push_back({now_ + delay, seq_++, std::move(fn), std::this_thread::get_id()});
        };
    }
    // One frame start: advance the clock, then run what is due, in posting order.
    void frame(double dt = 0) {
        now_ += dt;
        std::vector<Item> due;
        auto split =
            std::stable_partition(queue_.begin(), queue_.end(), [&](const Item& i) { return i.due > now_; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(queue_.end()));
        queue_.erase(split, queue_.end());
        std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) { return a.seq < b.seq; });
        for (auto& i : due) i.fn();
    }
    size_t pending() const { return queue_.size(); }
    double now() const { return now_; }

  private:
    struct Item {
        double due;
        uint64_t seq;
        std::function<void()> fn;
        std::thread::id poster;
    };
    std::vector<Item> queue_;
    double now_ = 0;
    uint64_t seq_ = 0;
};

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rs-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Journal entries of a kind since a mark.
inline std::vector<std::string> journal_texts(engine::JournalKind kind, size_t mark) {
    std::vector<std::string> out;
    for (const auto& e : engine::journal().since(mark))
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

}  // namespace rs_test

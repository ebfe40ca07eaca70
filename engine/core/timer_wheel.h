// A timing wheel for things due at a time: delayed calls, routine waits, delayed destroys.
// Adding is O(1); a frame in which nothing is due costs the same however many are pending.
// Entries due by `now` come out in order of due time, then of adding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class TimerWheel {
public:
    // Times within this of `now` count as due: float steps of 1/60 s must not miss by a frame.
    static constexpr double kEpsilon = 1e-6;

    void add(double due, T payload) {
        int64_t tk = std::max(tick(due), cursor_);
        Entry e{due, seq_++, std::move(payload)};
        if (tk - cursor_ < kSlots)
            slots_[static_cast<size_t>(tk % kSlots)].push_back(std::move(e));
        else
            overflow_.push_back(std::move(e));
        ++count_;
    }

    size_t size() const { return count_; }

    // Takes every entry due by `now` into `out` (appended, in order).
    void take_due(double now, std::vector<T>& out) {
        if (count_ == 0) {
            cursor_ = std::max(cursor_, tick(now + kEpsilon));
            return;
        }
        int64_t target = tick(now + kEpsilon);
        batch_.clear();
        while (true) {
            if (!overflow_.empty() && cursor_ >= next_migration_) migrate();
            auto& slot = slots_[static_cast<size_t>(cursor_ % kSlots)];
            if (cursor_ < target) {
                for (auto& e : slot) batch_.push_back(std::move(e));
                slot.clear();
                ++cursor_;
                continue;
            }
            // The current slot may hold entries later than `now` within the same tick.
            size_t keep = 0;
            for (size_t i = 0; i < slot.size(); ++i) {
                if (slot[i].due <= now + kEpsilon)
                    batch_.push_back(std::move(slot[i]));
                else
                    slot[keep++] = std::move(slot[i]);
            }
            slot.resize(keep);
            break;
        }
        if (batch_.empty()) return;
        auto before = [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; };
        if (!std::is_sorted(batch_.begin(), batch_.end(), before)) std::sort(batch_.begin(), batch_.end(), before);
        count_ -= batch_.size();
        for (auto& e : batch_) out.push_back(std::move(e.payload));
    }

    void clear() {
        for (auto& s : slots_) s.clear();
        overflow_.clear();
        count_ = 0;
    }

private:
    static constexpr int64_t kSlots = 1024;
    static constexpr double kTicksPerSecond = 64.0;
    struct Entry {
        double due;
        uint64_t seq;
        T payload;
    };
    static int64_t tick(double t) { return static_cast<int64_t>(std::floor(t * kTicksPerSecond)); }
    void migrate() {
        size_t keep = 0;
        for (size_t i = 0; i < overflow_.size(); ++i) {
            int64_t tk = std::max(tick(overflow_[i].due), cursor_);
            if (tk - cursor_ < kSlots)
                slots_[static_cast<size_t>(tk % kSlots)].push_back(std::move(overflow_[i]));
            else
                overflow_[keep++] = std::move(overflow_[i]);
        }
        overflow_.resize(keep);
        next_migration_ = cursor_ + kSlots / 2;
    }

    std::vector<std::vector<Entry>> slots_ = std::vector<std::vector<Entry>>(kSlots);
    std::vector<Entry> overflow_;
    std::vector<Entry> batch_;
    int64_t cursor_ = 0;
    int64_t next_migration_ = 0;
    uint64_t seq_ = 0;
    size_t count_ = 0;
};

}  // namespace engine

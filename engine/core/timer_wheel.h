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
        else {
            overflow_.push_back(std::move(e));
            std::push_heap(overflow_.begin(), overflow_.end(), later);
        }
        ++count_;
    }

    size_t size() const { return count_; }

    // Takes every entry due by `now` into `out` (appended, in order).
    void take_due(double now, std::vector<T>& out) {
        int64_t target = tick(now + kEpsilon);
        if (count_ == 0) {
            cursor_ = std::max(cursor_, target);
            return;
        }
        while (true) {
            if (!overflow_.empty() && tick(overflow_.front().due) - cursor_ < kSlots) migrate();
            auto& slot = slots_[static_cast<size_t>(cursor_ % kSlots)];
            // Slots are visited in time order, so sorting each slot orders the whole batch.
            if (slot.size() > 1) sort_slot(slot);
            size_t taken = 0;
            if (cursor_ < target) {
                taken = slot.size();
            } else {
                while (taken < slot.size() && slot[taken].due <= now + kEpsilon) ++taken;
            }
            for (size_t i = 0; i < taken; ++i) out.push_back(std::move(slot[i].payload));
            count_ -= taken;
            slot.erase(slot.begin(), slot.begin() + static_cast<std::ptrdiff_t>(taken));
            if (cursor_ >= target || count_ == 0) break;
            ++cursor_;
        }
        cursor_ = std::max(cursor_, target);
    }

    void clear() {
        for (auto& s : slots_) s.clear();
        overflow_.clear();
        count_ = 0;
    }

private:
    // About a millisecond a slot and eight seconds of reach; farther entries wait in a heap.
    static constexpr int64_t kSlots = 8192;
    static constexpr double kTicksPerSecond = 1024.0;
    struct Entry {
        double due;
        uint64_t seq;
        T payload;
    };
    static int64_t tick(double t) { return static_cast<int64_t>(std::floor(t * kTicksPerSecond)); }
    // Insertion sort: a slot holds few entries, mostly already in order.
    static void sort_slot(std::vector<Entry>& v) {
        for (size_t i = 1; i < v.size(); ++i) {
            if (!before(v[i], v[i - 1])) continue;
            Entry e = std::move(v[i]);
            size_t j = i;
            for (; j > 0 && before(e, v[j - 1]); --j) v[j] = std::move(v[j - 1]);
            v[j] = std::move(e);
        }
    }
    static bool before(const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; }
    static bool later(const Entry& a, const Entry& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
    void migrate() {
        while (!overflow_.empty()) {
            int64_t tk = std::max(tick(overflow_.front().due), cursor_);
            if (tk - cursor_ >= kSlots) break;
            std::pop_heap(overflow_.begin(), overflow_.end(), later);
            slots_[static_cast<size_t>(tk % kSlots)].push_back(std::move(overflow_.back()));
            overflow_.pop_back();
        }
    }

    std::vector<std::vector<Entry>> slots_ = std::vector<std::vector<Entry>>(kSlots);
    // Far entries wait in a heap, earliest on top, until they come within the wheel's reach.
    std::vector<Entry> overflow_;
    int64_t cursor_ = 0;
    uint64_t seq_ = 0;
    size_t count_ = 0;
};

}  // namespace engine

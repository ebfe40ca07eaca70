// Bookkeeping shared by the 3D and 2D worlds: keys of collider pairs and lists of records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::physics::detail {

// A pair of colliders by their sequence numbers, smaller first; sorted keys order contacts.
inline uint64_t pair_key(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
}
inline bool key_has(uint64_t key, uint32_t seq) {
    return static_cast<uint32_t>(key) == seq || static_cast<uint32_t>(key >> 32) == seq;
}

// Drops the record at r.index from a list of owned records; the last one takes its place.
template <class R>
void swap_remove(std::vector<std::unique_ptr<R>>& list, R& r) {
    size_t i = r.index;
    list[i].swap(list.back());
    list[i]->index = i;
    list.pop_back();
}

// Lists of records waiting for something, in the order they joined, which one can leave in
// constant time: its place is emptied and readers pass over empty places. `at` keeps the place
// it was given. One not found there is looked for: a list whose empty places were taken out has
// moved the records after them.
// Inline: a moved car's transform watcher joins its records to the moved lists at every move.
template <class T>
[[gnu::always_inline]] inline void join(std::vector<T*>& list, T* item, uint32_t& at) {
    at = static_cast<uint32_t>(list.size());
    list.push_back(item);
}
template <class T>
void leave(std::vector<T*>& list, T* item, uint32_t at) {
    if (at < list.size() && list[at] == item)
        list[at] = nullptr;
    else
        std::replace(list.begin(), list.end(), item, static_cast<T*>(nullptr));
}

// The same for a record that keeps a flag saying whether it is in the list: it joins only when
// not in it, and leaves only when in it; both answer whether they did anything.
template <class T>
[[gnu::always_inline]] inline bool join_once(std::vector<T*>& list, T* item, bool& in, uint32_t& at) {
    if (in) return false;
    in = true;
    join(list, item, at);
    return true;
}
template <class T>
bool leave_once(std::vector<T*>& list, T* item, bool& in, uint32_t at) {
    if (!in) return false;
    in = false;
    leave(list, item, at);
    return true;
}

}  // namespace engine::physics::detail

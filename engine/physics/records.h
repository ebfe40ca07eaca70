// Bookkeeping shared by the 3D and 2D worlds: keys of collider pairs and lists of records.
#pragma once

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

}  // namespace engine::physics::detail

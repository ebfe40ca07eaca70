/*
 * Hands each object a slot in a per-thread table at construction and returns the slot at
 * destruction, so an id is meaningful only on the thread that issued it.
 */
#include "engine/core/object.h"

namespace engine {
namespace detail {
std::vector<Slot>& object_slots() {
    // Per thread, like the engine: slot 0 stays empty so that id 0 means none.
    thread_local std::vector<Slot> slots(1);
    return slots;
}
namespace {
std::vector<uint32_t>& free_slots() {
    thread_local std::vector<uint32_t> f;
    return f;
}
}  // namespace
void throw_missing(const char* type_name) {
    throw MissingReferenceError(std::string("The ") + type_name +
                                " reference is empty: the object was never set or has been destroyed");
}
}  // namespace detail

Object::Object() {
    auto& slots = detail::object_slots();
    auto& free = detail::free_slots();
    uint32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[slot].ptr = this;
    id_ = (static_cast<uint64_t>(slots[slot].generation) << 32) | slot;
}

Object::~Object() {
    auto& slots = detail::object_slots();
    uint32_t slot = static_cast<uint32_t>(id_);
    slots[slot].ptr = nullptr;
    // Ids already handed out carry the old generation, so lookup answers null for them even once
    // the slot is reused: an id of slot 5, generation 1 stops matching when the slot moves to 2.
    ++slots[slot].generation;
    detail::free_slots().push_back(slot);
}

}  // namespace engine

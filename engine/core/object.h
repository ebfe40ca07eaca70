// Objects and the handles that point at them. Every scene object and component has an id made of
// a slot and a generation; a Ref keeps the id, never the pointer, so it reads as empty once its
// target is gone instead of dangling.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

using ObjectId = uint64_t;  // generation << 32 | slot; 0 is "none"

// Using an empty reference. The error boundary reports it like any other escaped error.
struct MissingReferenceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    // The object's name for messages (the scene object's name).
    virtual const std::string& object_name() const = 0;

    static Object* find(ObjectId id);

private:
    ObjectId id_;
};

namespace detail {
struct Slot {
    Object* ptr = nullptr;
    uint32_t generation = 1;
};
std::vector<Slot>& object_slots();
inline Object* lookup(ObjectId id) {
    auto& s = object_slots();
    uint32_t slot = static_cast<uint32_t>(id);
    if (slot >= s.size()) return nullptr;
    const Slot& e = s[slot];
    return e.generation == static_cast<uint32_t>(id >> 32) ? e.ptr : nullptr;
}
[[noreturn]] void throw_missing(const char* type_name);
}  // namespace detail

inline Object* Object::find(ObjectId id) { return id ? detail::lookup(id) : nullptr; }

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? p->id() : 0) {}
    Ref(T& p) : id_(p.id()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : id_(o.get() ? o.id() : 0) {}

    T* get() const { return static_cast<T*>(Object::find(id_)); }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    ObjectId id() const { return id_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T& deref() const {
        T* p = get();
        if (!p) detail::throw_missing(T::kTypeName);
        return *p;
    }
    ObjectId id_ = 0;
};

}  // namespace engine

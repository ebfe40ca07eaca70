// A field whose writes are counted, on one count kept over every such field, so that a reader
// mirroring many of them (the physics world mirrors colliders' shapes and objects' layers into
// Bullet) can tell with one comparison that none has been written since it last looked.
#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

class WatchedFields {
public:
    // Writes to watched fields so far, over all of them, on this thread (the engine's).
    static uint64_t writes() { return writes_; }

protected:
    inline static thread_local uint64_t writes_ = 0;
};

template <class T>
class Watched : WatchedFields {
public:
    using value_type = T;

    Watched() = default;
    Watched(const T& v) : v_(v) {}  // NOLINT: stands in for a T
    // A new copy is not a write: nothing can have mirrored it yet.
    Watched(const Watched& o) : v_(o.v_) {}

    Watched& operator=(const T& v) {
        v_ = v;
        ++writes_;
        return *this;
    }
    Watched& operator=(const Watched& o) { return *this = o.v_; }
    // The first value of a field of an object still being built, which nothing can have mirrored
    // yet: not a write.
    void init(const T& v) { v_ = v; }

    operator const T&() const { return v_; }  // NOLINT: reads as a T
    const T& get() const { return v_; }
    const T* operator->() const { return &v_; }

private:
    T v_{};
};

template <class T>
struct is_watched : std::false_type {};
template <class T>
struct is_watched<Watched<T>> : std::true_type {};

}  // namespace engine

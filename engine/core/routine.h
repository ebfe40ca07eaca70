// Timed routines as C++20 coroutines:
//
//   Routine Foo::blink() {
//       co_await wait_seconds(1.f);       // game time: stands still while the time scale is 0
//       co_await wait_real_seconds(1.f);  // real time
//       co_await next_frame();
//       co_await end_of_frame();
//       co_await wait_until([this] { return done; });
//   }
//   start_routine(blink());
//
// A routine runs at once up to its first wait; the engine resumes it in the frame's routine phase
// (end-of-frame waits in their own phase). Every wait lasts at least until the next frame.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

class Routine {
public:
    struct promise_type {
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
        uint64_t id = 0;  // the engine's record of this routine
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

enum class WaitKind { GameSeconds, RealSeconds, NextFrame, EndOfFrame, Until };

// The condition of a wait_until, kept inside the wait itself: making, keeping and testing a wait
// never allocates. A callable larger than kRoom bytes does not compile; capture a pointer to what
// it needs instead.
class WaitCondition {
public:
    static constexpr size_t kRoom = 48;

    WaitCondition() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, WaitCondition>>>
    WaitCondition(F&& f) {  // NOLINT: made from any callable, as a std::function is
        using Stored = std::decay_t<F>;
        static_assert(sizeof(Stored) <= kRoom, "a wait_until condition holds at most WaitCondition::kRoom bytes");
        static_assert(alignof(Stored) <= alignof(std::max_align_t), "a wait_until condition is over-aligned");
        static_assert(std::is_nothrow_move_constructible_v<Stored>, "a wait_until condition must move without throwing");
        static_assert(std::is_invocable_r_v<bool, Stored&>, "a wait_until condition answers bool");
        ::new (static_cast<void*>(room_)) Stored(std::forward<F>(f));
        ops_ = &kOps<Stored>;
    }
    WaitCondition(WaitCondition&& o) noexcept { take(o); }
    WaitCondition& operator=(WaitCondition&& o) noexcept {
        if (this != &o) {
            reset();
            take(o);
        }
        return *this;
    }
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;
    ~WaitCondition() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // An empty condition fails as an empty std::function does: the routine's wait is an error.
    bool operator()() {
        if (!ops_) throw std::bad_function_call();
        return ops_->call(room_);
    }

private:
    struct Ops {
        bool (*call)(void*);
        void (*move)(void* to, void* from);  // move-constructs at `to` and destroys `from`
        void (*destroy)(void*);
    };
    template <class T>
    static constexpr Ops kOps = {
        [](void* p) { return static_cast<bool>((*static_cast<T*>(p))()); },
        [](void* to, void* from) {
            ::new (to) T(std::move(*static_cast<T*>(from)));
            static_cast<T*>(from)->~T();
        },
        [](void* p) { static_cast<T*>(p)->~T(); },
    };
    void take(WaitCondition& o) noexcept {
        if (!o.ops_) return;
        o.ops_->move(room_, o.room_);
        ops_ = std::exchange(o.ops_, nullptr);
    }
    void reset() noexcept {
        if (ops_) ops_->destroy(room_);
        ops_ = nullptr;
    }
    alignas(std::max_align_t) unsigned char room_[kRoom];
    const Ops* ops_ = nullptr;
};

namespace detail {
void schedule_routine(uint64_t routine_id, WaitKind kind, double seconds, WaitCondition until);
}

struct RoutineWait {
    WaitKind kind;
    double seconds = 0;
    WaitCondition until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::schedule_routine(h.promise().id, kind, seconds, std::move(until));
    }
    void await_resume() const noexcept {}
};

inline RoutineWait wait_seconds(float s) { return {WaitKind::GameSeconds, s, {}}; }
inline RoutineWait wait_real_seconds(float s) { return {WaitKind::RealSeconds, s, {}}; }
inline RoutineWait next_frame() { return {WaitKind::NextFrame, 0, {}}; }
inline RoutineWait end_of_frame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline RoutineWait wait_until(WaitCondition cond) { return {WaitKind::Until, 0, std::move(cond)}; }

}  // namespace engine

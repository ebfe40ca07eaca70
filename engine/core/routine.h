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
#include <exception>
#include <functional>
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

namespace detail {
void schedule_routine(uint64_t routine_id, WaitKind kind, double seconds, std::function<bool()> until);
}

struct RoutineWait {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> until;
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
inline RoutineWait wait_until(std::function<bool()> cond) { return {WaitKind::Until, 0, std::move(cond)}; }

}  // namespace engine

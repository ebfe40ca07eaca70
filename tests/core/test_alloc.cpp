// A steady frame allocates nothing: counted with a replacement of the global allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "fixture.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Every form that pairs with the deletes below, so that no allocation reaches them from another
// allocator (the sanitizers' nothrow new, which the standard library's temporary buffers use).
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace coretest {
class Ticker : public engine::Component {
public:
    int updates = 0;
    float sum = 0;
    void fixed_update() override { sum += engine::time::delta(); }
    void update() override {
        ++updates;
        transform().translate({0, 0, engine::time::delta()});
    }
    void late_update() override { sum += 1; }
    engine::Routine forever() {
        while (true) co_await engine::next_frame();
    }
    engine::Routine sleeper() { co_await engine::wait_seconds(1000.f); }
    void later() {}
};
RS_REFLECT(Ticker) { r.op("later", &Ticker::later); }
}  // namespace coretest

using coretest::EngineTest;
using coretest::Ticker;

TEST_F(EngineTest, SteadyFrameMakesNoHeapAllocation) {
    for (int i = 0; i < 200; ++i) {
        auto& go = e.create_object("t" + std::to_string(i));
        auto* t = go.add_component<Ticker>();
        if (i % 10 == 0) {
            t->start_routine(t->forever());
            t->start_routine(t->sleeper());
            t->invoke("later", 500.f);
        }
    }
    frames(120);  // warm up: starts, first routine steps, scratch lists sized
    long before = g_allocations.load();
    frames(600);
    long after = g_allocations.load();
    EXPECT_EQ(after - before, 0) << "allocations in 600 steady frames";
    EXPECT_EQ(engine::find("t0")->get_component<Ticker>()->updates, 720);
}

// A steady frame allocates nothing (counted with a replacement of the global operator new), and the
// heap the build names is the one every library allocates from.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>
#include <sys/mman.h>

#include "engine/core/allocator.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/combat/WeaponController.h"
#include "game/combat/WeaponLauncher.h"
#include "game/missions/GlobalScripts.h"
#include "game/missions/TimeController_389.h"
#include "tests/support/private_dir.h"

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
    // A new condition every third frame, with more captured than a std::function keeps in place.
    int polls = 0;
    engine::Routine poller() {
        const double a = 1, b = 2, c = 3;
        while (true) {
            auto every_third = [this, a, b, c, start = updates] { return updates - start >= 3 && a + b + c > 0; };
            co_await engine::wait_until(every_third);
            ++polls;
        }
    }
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
            t->start_routine(t->poller());
            t->invoke("later", 500.f);
        }
    }
    frames(120);  // warm up: starts, first routine steps, scratch lists sized
    const int polls_before = engine::find("t0")->get_component<Ticker>()->polls;
    long before = g_allocations.load();
    frames(600);
    long after = g_allocations.load();
    EXPECT_EQ(after - before, 0) << "allocations in 600 steady frames";
    EXPECT_EQ(engine::find("t0")->get_component<Ticker>()->updates, 720);
    EXPECT_EQ(engine::find("t0")->get_component<Ticker>()->polls - polls_before, 200);
}

namespace coretest {
// Counts the contacts its object hears of.
class ContactCounter : public engine::Component {
public:
    int contacts = 0;
    void on_collision_enter(const engine::Collision&) override { ++contacts; }
    void on_trigger_enter(const engine::Collision&) override { ++contacts; }
};
RS_REFLECT(ContactCounter) {}
}  // namespace coretest

namespace {

// "The City 1" as it is played: traffic driving, the countdown running, the seeking weapon
// selected so that its lock-on markers are drawn, the stick held forward.
struct City {
    std::unique_ptr<engine::Engine> e;
    City() {
        engine::EngineConfig c;
        c.scenes_dir = std::string(RS_SOURCE_DIR) + "/scenes";
        c.assets_dir = std::string(RS_SOURCE_DIR) + "/assets";
        c.data_dir = rs_test::process_dir().str("data");
        engine::Registry::get().reset_statics();
        game::GlobalScripts::CurrLevelIndex = 9;
        e = std::make_unique<engine::Engine>(c);
        e->load_now("The City 1");
        e->frame(1.0 / 60);
    }
    std::vector<engine::GameObject*> roots() const { return e->active_scene()->roots; }
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        for (engine::GameObject* r : roots())
            for (T* t : r->get_components_in_children<T>()) out.push_back(t);
        return out;
    }
};

}  // namespace

TEST(CityAllocations, SteadyGameplayFramesAllocateNothing) {
    City city;
    engine::Engine& e = *city.e;
    game::WeaponController* wc = nullptr;
    for (auto* w : city.all<game::WeaponController>()) wc = w;
    ASSERT_NE(wc, nullptr);
    for (int i = 0; i < 6; ++i) {
        auto* l = wc->WeaponLists.at(wc->CurrentWeapon)->get_component<game::WeaponLauncher>();
        if (l && l->Seeker && l->ShowHUD) break;
        wc->changeweaponsystem();
    }
    auto* seeker = wc->WeaponLists.at(wc->CurrentWeapon)->get_component<game::WeaponLauncher>();
    ASSERT_TRUE(seeker && seeker->Seeker) << "no seeking weapon to select";
    auto sticks = city.all<engine::VirtualJoystick>();
    ASSERT_FALSE(sticks.empty());
    sticks.front()->hold(0.3f, 1.f);
    const auto cars = engine::find_objects_with_tag("TrafficCar");
    ASSERT_GE(cars.size(), 2u);
    std::vector<coretest::ContactCounter*> touched;
    for (engine::GameObject* car : cars) touched.push_back(car->add_component<coretest::ContactCounter>());
    auto contacts = [&] {
        int n = 0;
        for (auto* t : touched) n += t->contacts;
        return n;
    };
    game::TimeController_389* countdown = nullptr;
    for (auto* t : city.all<game::TimeController_389>()) countdown = t;
    ASSERT_NE(countdown, nullptr);

    // Warm up past the opening (its typed text logs a sound every few frames): starts run, scratch
    // lists sized.
    for (int i = 0; i < 600; ++i) e.frame(1.0 / 60);

    const float time_left = countdown->timeToCompleteLevel;
    std::vector<engine::Vec3> cars_at;
    for (engine::GameObject* car : cars) cars_at.push_back(car->transform().position());
    const int contacts_before = contacts();
    int counted = 0, marker_frames = 0, label_frames = 0, contact_frames = 0, skipped_contacts = 0;
    long total = 0;
    std::vector<std::string> skipped, allocating;
    for (int f = 0; f < 600; ++f) {
        const int contacts_then = contacts();
        const size_t log_before = engine::journal().size();
        const size_t roots_before = e.active_scene()->roots.size();
        const engine::Scene* scene_before = e.active_scene();
        const long before = g_allocations.load();
        // Two traffic cars touch every few frames, delivered as the physics step delivers its
        // contacts (kinematic cars make none of their own).
        if (f % 10 == 0) engine::physics::inject_collision(*cars[1], *cars[2]);
        e.frame(1.0 / 60);
        const long made = g_allocations.load() - before;
        total += made;
        std::string why;
        if (e.active_scene() != scene_before) why = "a load";
        else if (e.active_scene()->roots.size() != roots_before) why = "a spawn";
        else if (engine::journal().size() != log_before) why = "a log line";
        if (!why.empty()) {
            skipped_contacts += contacts() != contacts_then;
            skipped.push_back("frame " + std::to_string(f) + ": " + why);
            if (why == "a log line") skipped.back() += " (" + engine::journal().since(log_before).back().text + ")";
            continue;
        }
        ++counted;
        contact_frames += contacts() != contacts_then;
        bool labelled = false;
        for (const auto& item : engine::gui::frame_record()) labelled |= item.kind == engine::gui::Item::Label;
        marker_frames += !engine::gui::frame_record().empty();
        label_frames += labelled;
        if (made != 0) allocating.push_back("frame " + std::to_string(f) + ": " + std::to_string(made));
    }
    for (const auto& s : skipped) std::printf("skipped %s\n", s.c_str());
    std::printf("%ld allocations in 600 frames, %d counted, %d with markers, %d with the locked label\n", total,
                counted, marker_frames, label_frames);
    EXPECT_GT(counted, 500);
    EXPECT_FALSE(game::TimeController_389::isGamePaused);
    EXPECT_NEAR(countdown->timeToCompleteLevel, time_left - 10.f, 0.5f) << "the countdown runs";
    int driven = 0;
    for (size_t i = 0; i < cars.size(); ++i) driven += engine::distance(cars[i]->transform().position(), cars_at[i]) > 1.f;
    std::printf("%d of %zu cars drove, %d contacts, %d counted and %d skipped frames with contacts\n", driven,
                cars.size(), contacts() - contacts_before, contact_frames, skipped_contacts);
    EXPECT_GT(driven, 0) << "traffic drives";
    EXPECT_GT(contact_frames, 0) << "cars touch in frames that are counted";
    EXPECT_GT(marker_frames, 0) << "no lock-on marker drawn";
    EXPECT_GT(label_frames, 0) << "no target locked";
    EXPECT_TRUE(sticks.front()->held());
    EXPECT_TRUE(allocating.empty()) << allocating.size() << " steady frames allocate, first: " << allocating.front();
    EXPECT_EQ(e.escaped_errors(), 0u);
}

// The heap a build names is the one that serves the process: this program's own mallocs, Bullet's
// (from its shared library), and the C library's inside its own functions. A build whose link put
// the C library's malloc ahead of mimalloc's would name mimalloc and fail here.
TEST(Heap, TheHeapTheBuildNamesServesEveryLibrary) {
    const std::string name = engine::allocator_name();
    const bool replaced = name != "system";
    if (replaced) {
        EXPECT_EQ(name.rfind("mimalloc 2.", 0), 0u) << name;
        // Large pages are asked for unless the environment says otherwise.
        if (!std::getenv("MIMALLOC_LARGE_OS_PAGES")) {
            EXPECT_NE(name.find(", 2 MB pages"), std::string::npos) << name;
        }
    }

    void* own = std::malloc(48);
    void* bullet = btAlignedAlloc(48, 16);
    char* copied = strdup("a text the C library copies");
    auto made = std::make_unique<std::string>(64, 'x');  // through this program's operator new
    const void* blocks[] = {own, bullet, copied, made->data()};
    for (const void* p : blocks)
        EXPECT_EQ(engine::from_replaced_heap(p), replaced) << name;
    std::free(copied);
    btAlignedFree(bullet);
    std::free(own);

    int on_stack = 0;
    EXPECT_FALSE(engine::from_replaced_heap(&on_stack));
    EXPECT_FALSE(engine::from_replaced_heap(nullptr));
}

namespace {
// Allocated while the program's statics are made: mimalloc's first segment, which it mapped for
// the libraries' initialisers before the heap was configured, holds it.
void* const g_early_block = std::malloc(16);

// The kernel's flags for the mapping that holds p ("hg": advised for huge pages), "" if none does.
std::string vm_flags_of(const void* p) {
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) return "";
    const auto at = reinterpret_cast<uintptr_t>(p);
    bool inside = false;
    std::string flags;
    char line[512];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long long lo = 0, hi = 0;
        char dash = 0;
        if (std::sscanf(line, "%llx%c%llx", &lo, &dash, &hi) == 3 && dash == '-') {
            inside = lo <= at && at < hi;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            flags = line + 8;
            break;
        }
    }
    std::fclose(smaps);
    return flags;
}

// Whether this kernel takes the advice at all: one built without transparent huge pages refuses it.
bool kernel_takes_huge_page_advice() {
    constexpr size_t kSize = size_t{4} << 20;
    void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    const bool taken = madvise(p, kSize, MADV_HUGEPAGE) == 0;
    munmap(p, kSize);
    return taken;
}
}  // namespace

// The segment mapped before the request is advised as the later ones are: without it, most of a
// scene's objects lie in 4 KB pages.
TEST(Heap, TheFirstSegmentIsAdvisedForLargePagesLikeTheLaterOnes) {
    const std::string name = engine::allocator_name();
    if (name.find(", 2 MB pages") == std::string::npos) return;  // no request: the C library's heap, or switched off
    if (!kernel_takes_huge_page_advice()) GTEST_SKIP() << "this kernel refuses MADV_HUGEPAGE";
    ASSERT_TRUE(engine::from_replaced_heap(g_early_block));
    EXPECT_NE(vm_flags_of(g_early_block).find(" hg"), std::string::npos) << vm_flags_of(g_early_block);
    auto later = std::make_unique<std::vector<char>>(size_t{1} << 20);
    EXPECT_NE(vm_flags_of(later->data()).find(" hg"), std::string::npos) << vm_flags_of(later->data());
}

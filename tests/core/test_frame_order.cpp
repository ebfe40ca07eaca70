#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "fixture.h"

using namespace engine;

namespace coretest {

// Notes which phase of the frame reached it, and throws on request from delayed calls.
class PhaseProbe : public Component {
public:
    std::vector<std::string> seen;
    void update() override { seen.push_back("update"); }
    void late_update() override { seen.push_back("late_update"); }
    void call() { seen.push_back("delayed call"); }
    void throw_std() { throw std::runtime_error("boom"); }
    void throw_other() { throw 7; }
    Routine after_a_frame() {
        co_await next_frame();
        seen.push_back("routine");
    }
};

RS_REFLECT(PhaseProbe) {
    r.op("call", &PhaseProbe::call);
    r.op("throw_std", &PhaseProbe::throw_std);
    r.op("throw_other", &PhaseProbe::throw_other);
}

}  // namespace coretest

using coretest::EngineTest;
using coretest::PhaseProbe;

TEST_F(EngineTest, DelayedCallsRunAfterUpdateAndBeforeRoutines) {
    PhaseProbe* p = e.create_object("a").add_component<PhaseProbe>();
    frames(1);
    p->seen.clear();
    // Both are due in the next frame: the routine's wait ends there, the call is due at once.
    p->start_routine(p->after_a_frame());
    p->invoke("call", 0);
    frames(1);
    EXPECT_EQ(p->seen, (std::vector<std::string>{"update", "delayed call", "routine", "late_update"}));
}

TEST_F(EngineTest, ADelayedCallThatThrowsAnythingIsLoggedAndTheNextStillRuns) {
    PhaseProbe* p = e.create_object("a").add_component<PhaseProbe>();
    frames(1);
    p->seen.clear();
    const uint64_t before = e.escaped_errors();
    p->invoke("throw_std", 0.05f);
    p->invoke("throw_other", 0.05f);
    p->invoke("call", 0.05f);
    ASSERT_NO_THROW(frames(6));
    EXPECT_EQ(errors(), (std::vector<std::string>{"Error in PhaseProbe.throw_std on a: boom",
                                                  "Error in PhaseProbe.throw_other on a: unknown error"}));
    EXPECT_EQ(e.escaped_errors() - before, 2u);
    EXPECT_EQ(std::count(p->seen.begin(), p->seen.end(), "delayed call"), 1);
}

// A copy's first values are not writes: nothing can have mirrored the copy yet. A write after
// still counts.
TEST_F(EngineTest, ACopyIsBuiltWithoutWatchedWrites) {
    GameObject& original = e.create_object("crate");
    original.add_component<BoxCollider>()->size = Vec3{2, 1, 1};
    original.layer = 3;
    const uint64_t before = WatchedFields::writes();
    GameObject& copy = instantiate(original);
    EXPECT_EQ(WatchedFields::writes(), before);
    EXPECT_EQ(copy.get_component<BoxCollider>()->size.get(), (Vec3{2, 1, 1}));
    EXPECT_EQ(copy.layer.get(), 3);
    copy.layer = 4;
    EXPECT_EQ(WatchedFields::writes(), before + 1);
}

/*
 * Checks the engine's component lifecycle from the outside. A recording component appends one text
 * per callback to a process-wide list, and each test drives frames by hand and compares that list,
 * the error journal or the engine's counters with what it expects. The list outlives the engine
 * each test builds, so tests that read it empty it first. Frame lengths are chosen against the
 * fixed step of 0.02 s, which decides whether fixed updates show up in the expected order.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/media/media.h"
#include "fixture.h"

using namespace engine;
using coretest::calls;

namespace coretest {

// Records every lifecycle call as "<object>.<call>".
class Recorder : public Component {
public:
    bool fail_update = false;
    std::string enable_on_start;  // name of an object whose Recorder this one enables in start
    void awake() override { rec("awake"); }
    void on_enable() override { rec("on_enable"); }
    // Records itself before enabling the other object, so "a.start" comes ahead of "b.on_enable"
    // in the list. A name that matches no object is ignored, but a matching object must carry a
    // Recorder, since the result is used unchecked.
    void start() override {
        rec("start");
        if (!enable_on_start.empty())
            if (GameObject* g = e_find(enable_on_start)) g->get_component<Recorder>()->set_enabled(true);
    }
    void fixed_update() override { rec("fixed_update"); }
    void update() override {
        rec("update");
        // Thrown after the call is recorded, so the list still shows that the failing update was
        // reached.
        if (fail_update) throw std::runtime_error("boom");
    }
    void late_update() override { rec("late_update"); }
    void on_gui() override { rec("on_gui"); }
    void on_disable() override { rec("on_disable"); }
    void on_destroy() override { rec("on_destroy"); }
    void ping() { rec("ping"); }
    // Leaves one line after each kind of wait, so a test can tell how far the routine got. The
    // flag picks only the clock of the first wait: real time, or game time that stops at scale 0.
    Routine waiter(bool real) {
        rec("routine begins");
        if (real)
            co_await wait_real_seconds(1.f);
        else
            co_await wait_seconds(1.f);
        rec("routine resumes");
        co_await next_frame();
        rec("routine next frame");
        co_await end_of_frame();
        rec("routine end of frame");
    }

private:
    static GameObject* e_find(const std::string& n) {
        GameObject* found = nullptr;
        // The walk goes over the objects without an early exit, so the check on found keeps the
        // first match when names repeat.
        engine::engine().for_each_object([&](GameObject& g) {
            if (!found && g.name == n) found = &g;
        });
        return found;
    }
    void rec(const char* what) { calls().push_back(game_object().name + "." + what); }
};

RS_REFLECT(Recorder) {
    r.field("fail_update", &Recorder::fail_update);
    r.field("enable_on_start", &Recorder::enable_on_start);
    // Delayed calls look up their target by this name; "nosuch", which is not registered, gives an
    // error line instead.
    r.op("ping", &Recorder::ping);
}

}  // namespace coretest

using coretest::EngineTest;
using coretest::Recorder;

namespace {
// Empties the list as it reads it, so each expectation sees only the calls made since the last
// one.
std::vector<std::string> take() {
    auto c = calls();
    calls().clear();
    return c;
}
}  // namespace

TEST_F(EngineTest, LifecycleOrder) {
    calls().clear();
    GameObject& a = e.create_object("a");
    a.add_component<Recorder>();
    // awake and on_enable come at once; start waits for the frame.
    EXPECT_EQ(take(), (std::vector<std::string>{"a.awake", "a.on_enable"}));
    e.frame(0.02);  // exactly one fixed step of game time
    EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "a.fixed_update", "a.update", "a.late_update", "a.on_gui"}));
    e.destroy(a);
    EXPECT_TRUE(take().empty()) << "destroy waits for the end of the frame";
    e.frame(0.01);  // half a fixed step: no fixed_update
    EXPECT_EQ(take(), (std::vector<std::string>{"a.update", "a.late_update", "a.on_gui", "a.on_disable", "a.on_destroy"}));
    e.frame(0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{}));
}

TEST_F(EngineTest, ActivationPropagatesAndAwakeComesOnce) {
    calls().clear();
    GameObject& parent = e.create_object("p");
    // Switched off before the child exists, so adding the Recorder below finds an inactive parent
    // and awake is held back.
    parent.set_active(false);
    GameObject& child = e.create_object("c", &parent.transform());
    child.add_component<Recorder>();
    EXPECT_TRUE(take().empty()) << "an inactive parent keeps the child asleep";
    parent.set_active(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.awake", "c.on_enable"}));
    parent.set_active(false);
    parent.set_active(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.on_disable", "c.on_enable"}));
    child.get_component<Recorder>()->set_enabled(false);
    e.frame(1.0 / 60);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.on_disable"})) << "a disabled behaviour never starts";
}

TEST_F(EngineTest, BehaviourEnabledDuringStartStartsInTheSameFrame) {
    calls().clear();
    GameObject& b = e.create_object("b");
    // The component is added enabled, so b has already had its awake and on_enable. The take()
    // below discards those, and only the second on_enable appears in the frame.
    b.add_component<Recorder>()->set_enabled(false);
    GameObject& a = e.create_object("a");
    a.add_component<Recorder>()->enable_on_start = "b";
    take();
    e.frame(0.01);
    // Within a phase: by class, then by creation (b was made first).
    EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "b.on_enable", "b.start", "b.update", "a.update", "b.late_update",
                                                "a.late_update", "b.on_gui", "a.on_gui"}));
}

TEST_F(EngineTest, ErrorInOneUpdateLeavesTheNextRunning) {
    calls().clear();
    GameObject& a = e.create_object("a");
    a.add_component<Recorder>()->fail_update = true;
    GameObject& b = e.create_object("b");
    b.add_component<Recorder>();
    take();
    e.frame(0.01);
    auto c = take();
    EXPECT_NE(std::find(c.begin(), c.end(), "b.update"), c.end());
    // The throw costs a only the rest of that update: its later phases in the same frame still
    // run.
    EXPECT_NE(std::find(c.begin(), c.end(), "a.late_update"), c.end());
    EXPECT_EQ(errors(), (std::vector<std::string>{"Error in Recorder.update on a: boom"}));
    EXPECT_EQ(e.escaped_errors(), 1u);
}

TEST_F(EngineTest, ReferenceReadsEmptyAfterDestroy) {
    GameObject& a = e.create_object("a");
    Recorder* r = a.add_component<Recorder>();
    Ref<GameObject> go(&a);
    Ref<Recorder> comp(r);
    e.destroy(a);
    EXPECT_TRUE(go) << "still there until the end of the frame";
    e.frame(0.01);
    EXPECT_FALSE(go);
    EXPECT_FALSE(comp);
    EXPECT_EQ(go.get(), nullptr);
    // Access through an emptied reference throws instead of following a null pointer.
    EXPECT_THROW(go->set_active(true), MissingReferenceError);
    // A new object in the freed slot is not mistaken for the old one.
    GameObject& b = e.create_object("b");
    EXPECT_FALSE(go);
    EXPECT_NE(Ref<GameObject>(&b).id(), go.id());
}

TEST_F(EngineTest, DelayedCallsAndRoutinesFollowGameTime) {
    calls().clear();
    GameObject& a = e.create_object("a");
    Recorder* r = a.add_component<Recorder>();
    frames(1);
    take();
    r->invoke("ping", 0.5f);
    r->start_routine(r->waiter(false));
    EXPECT_EQ(take(), (std::vector<std::string>{"a.routine begins"})) << "a routine runs at once to its first wait";
    // Counts routine lines as well as pings, so 0 means that neither the delayed call nor the
    // routine moved on. It also drains the list.
    auto pings = [] {
        auto c = take();
        return std::count_if(c.begin(), c.end(), [](auto& s) { return s.find("ping") != std::string::npos || s.find("routine") != std::string::npos; });
    };
    e.time().time_scale = 0;
    frames(120);  // two real seconds, no game time
    EXPECT_EQ(pings(), 0);
    e.time().time_scale = 1;
    // 29 frames of 1/60 s make about 0.483 s, just short of the 0.5 s delay; the 120 paused frames
    // before them must not count.
    frames(29);
    EXPECT_EQ(pings(), 0);
    frames(1);  // 0.5 s of game time
    EXPECT_EQ(pings(), 1);
    frames(29);
    EXPECT_EQ(pings(), 0);
    frames(1);  // 1 s
    auto c = take();
    EXPECT_NE(std::find(c.begin(), c.end(), "a.routine resumes"), c.end());
    // The routine resumed in the previous frame and then waited for the next one, so its last two
    // lines both fall in this frame.
    frames(1);
    c = take();
    EXPECT_NE(std::find(c.begin(), c.end(), "a.routine next frame"), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "a.routine end of frame"), c.end());
    // end of frame comes after on_gui of the same frame
    EXPECT_LT(std::find(c.begin(), c.end(), "a.on_gui"), std::find(c.begin(), c.end(), "a.routine end of frame"));
}

TEST_F(EngineTest, RealTimeWaitsRunWhilePaused) {
    calls().clear();
    GameObject& a = e.create_object("a");
    Recorder* r = a.add_component<Recorder>();
    e.time().time_scale = 0;
    r->start_routine(r->waiter(true));
    take();
    // 60 frames of 1/60 s add up to the one second the routine waits for, although game time
    // stands still.
    frames(60);
    auto c = take();
    EXPECT_NE(std::find(c.begin(), c.end(), "a.routine resumes"), c.end());
}

TEST_F(EngineTest, DelayedCallsDueTogetherKeepTheirOrderAndUnknownNamesAreLogged) {
    std::vector<int> order;
    GameObject& a = e.create_object("a");
    Recorder* r = a.add_component<Recorder>();
    GameObject& b = e.create_object("b");
    Recorder* r2 = b.add_component<Recorder>();
    frames(1);
    calls().clear();
    // Due time decides first, then the order of the invoke calls: b at 0.1 s, then b and a at 0.25
    // s. b asks before a although a was created first, so creation order would give a different
    // result.
    r2->invoke("ping", 0.25f);
    r->invoke("ping", 0.25f);
    r2->invoke("ping", 0.1f);
    r->invoke("nosuch", 1.f);
    EXPECT_EQ(errors().size(), 1u);
    auto pings = [] {
        std::vector<std::string> p;
        for (auto& c : calls())
            if (c.find("ping") != std::string::npos) p.push_back(c);
        calls().clear();
        return p;
    };
    frames(30);
    EXPECT_EQ(pings(), (std::vector<std::string>{"b.ping", "b.ping", "a.ping"}));
    // Destroyed owners drop their calls.
    r->invoke("ping", 0.1f);
    // The object goes at the end of the first of these frames, about 0.017 s in and well before
    // the ping is due at 0.1 s.
    e.destroy(a);
    frames(30);
    EXPECT_TRUE(pings().empty());
}

TEST_F(EngineTest, StopAllAndDestroyEndRoutines) {
    GameObject& a = e.create_object("a");
    Recorder* r = a.add_component<Recorder>();
    r->start_routine(r->waiter(false));
    EXPECT_EQ(e.live_routines(), 1u);
    // Takes effect without a frame, whereas the destroy below needs one before the count drops.
    r->stop_all_routines();
    EXPECT_EQ(e.live_routines(), 0u);
    r->start_routine(r->waiter(false));
    e.destroy(a);
    frames(1);
    EXPECT_EQ(e.live_routines(), 0u);
}

TEST_F(EngineTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    GameObject& t = e.create_object("Rocket");
    GameObject& child = e.create_object("trail", &t.transform());
    auto* rec = t.add_component<Recorder>();
    rec->enable_on_start = "x";
    t.add_component<AudioSource>();  // has a read-only field, which a copy must not try to write
    t.transform().set_position({1, 2, 3});
    GameObject& copy = instantiate(t, Vec3{5, 0, 0}, Quat::identity());
    EXPECT_EQ(copy.name, "Rocket") << "copies keep their template's exact name";
    EXPECT_EQ(copy.get_component<Recorder>()->enable_on_start, "x");
    EXPECT_EQ(copy.transform().position(), (Vec3{5, 0, 0}));
    ASSERT_EQ(copy.transform().child_count(), 1u);
    // The copy must own a child of its own, not point at the template's.
    EXPECT_NE(&copy.transform().child(0)->game_object(), &child);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// The time scale code may set runs from 0 to 100: beyond, one frame would hold more fixed steps
// than a run could get through. An out-of-range value is an error line and the nearest bound.
TEST_F(EngineTest, TimeScaleStaysBetween0And100) {
    struct Case {
        float set, used;
        bool error;
    } cases[] = {{0.5f, 0.5f, false}, {-3, 0, false}, {100, 100, false}, {1e38f, 100, true}, {NAN, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Marks the journal's end, so that only lines added by this case are counted.
        const size_t from = journal().size();
        time::set_time_scale(c.set);
        EXPECT_EQ(e.time().time_scale, c.used);
        size_t errors = 0;
        for (auto& j : journal().since(from)) errors += j.kind == JournalKind::Error;
        EXPECT_EQ(errors, c.error ? 1u : 0u);
        // At scale 100 a frame of 1/60 s is about 1.67 s of game time, or some 83 fixed steps.
        frames(1);  // a frame at the clamped scale ends
    }
}

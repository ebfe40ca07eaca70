// The behaviour of the explorer's fixture build (tests/data/scenes/explore): buttons that load a
// scene at once or later, show and hide a panel, quit, draw a random number, or fail.
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"

namespace fixture {

class ExploreFixture : public engine::Behaviour {
public:
    std::string back_to;  // loaded when the back key goes up; empty: the key does nothing here
    int32_t rolls = 0;

    void update() override {
        if (!back_to.empty() && engine::input::key_up("Escape")) engine::scene::load(back_to);
    }

    void Go(std::string scene) { engine::scene::load(scene); }
    void GoLater(std::string scene) { start_routine(go_after(std::move(scene), 3), "later"); }
    void Show(engine::Ref<engine::GameObject> go) { go->set_active(true); }
    void Hide(engine::Ref<engine::GameObject> go) { go->set_active(false); }
    void Break() { throw std::runtime_error("the broken button"); }
    void BreakToo() { throw std::runtime_error("the second broken button"); }
    void Quit() { engine::platform::app().quit(); }
    // Shows the object the first time in the process only: a value that outlives the engine and
    // that no new start resets, the kind of fault a replay does not survive.
    void ShowOnce(engine::Ref<engine::GameObject> go) {
        if (shown_in_process_++ == 0) go->set_active(true);
    }
    // Shows the object on a draw under one half: which way it goes is the seed's.
    void Roll(engine::Ref<engine::GameObject> go) {
        ++rolls;
        if (engine::random::value() < 0.5f) go->set_active(!go->active_self());
    }

private:
    static inline int shown_in_process_ = 0;
    engine::Routine go_after(std::string scene, float seconds) {
        co_await engine::wait_seconds(seconds);
        engine::scene::load(scene);
    }
};

RS_REFLECT(ExploreFixture) {
    r.field("back_to", &ExploreFixture::back_to);
    r.field("rolls", &ExploreFixture::rolls);
    r.op("Go", &ExploreFixture::Go);
    r.op("GoLater", &ExploreFixture::GoLater);
    r.op("Show", &ExploreFixture::Show);
    r.op("Hide", &ExploreFixture::Hide);
    r.op("Break", &ExploreFixture::Break);
    r.op("BreakToo", &ExploreFixture::BreakToo);
    r.op("Quit", &ExploreFixture::Quit);
    r.op("Roll", &ExploreFixture::Roll);
    r.op("ShowOnce", &ExploreFixture::ShowOnce);
}

}  // namespace fixture

// A running engine over the small ad scenes of tests/data/scenes/ads, started as the application
// starts: class-level values at their initial values, an empty journal, the SDK uninitialised.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "engine/sdk/sdk.h"
#include "tests/support/scene_probe.h"

namespace adstest {

namespace fs = std::filesystem;

class AdScenes : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60;

    AdScenes() {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/rs-ads-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
        dir_ = tmpl;
        // These two belong to the process, not to the engine, so what an earlier test left in them
        // has to go before the new engine starts.
        engine::Registry::get().reset_statics();
        engine::sdk::ad_sdk_process().reset();
        engine::EngineConfig c;
        c.scenes_dir = std::string(RS_TEST_DATA) + "/scenes/ads";
        c.data_dir = (dir_ / "data").string();
        c.assets_dir = (dir_ / "assets").string();
        engine_ = std::make_unique<engine::Engine>(c);
        // Cleared after construction, so that lines written during start-up do not enter a test's
        // counts.
        engine::journal().clear();
    }
    ~AdScenes() override {
        // The engine goes before the folder it was given; the error_code overload keeps a failed
        // removal from throwing out of the destructor.
        engine_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    engine::Engine& e() { return *engine_; }
    void load(const std::string& name) {
        e().load_now(name);
        e().frame(kFrame);
    }
    template <class T>
    T& comp(const std::string& path) {
        return rs_test::component_at<T>(e(), path);
    }

  private:
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace adstest

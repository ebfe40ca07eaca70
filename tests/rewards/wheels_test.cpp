// The reward scene itself: every sector of a prize wheel reached through Box2D pays that sector's
// tag, and the coin award keeps to 100 … 1499 over many draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/journal.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/rewards/Coins_manager.h"
#include "game/rewards/PrizeWheel.h"
#include "game/rewards/TryManager.h"
#include "tests/support/scene_probe.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own engine and its own temporary data folder, so saved balances cannot pass
// from one test to the next.
class RewardScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;

    RewardScene() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/rs-rewards-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
        dir_ = tmpl;
        // Class-level values outlive an engine, so they are reset before the new one is built.
        engine::Registry::get().reset_statics();
        engine::EngineConfig c;
        c.scenes_dir = (fs::path(RS_SOURCE_DIR) / "scenes").string();
        c.data_dir = (dir_ / "data").string();
        c.assets_dir = (fs::path(RS_SOURCE_DIR) / "assets").string();
        engine_ = std::make_unique<engine::Engine>(c);
        engine::journal().clear();
    }
    ~RewardScene() override {
        // The engine goes first, so that nothing still uses the folder when it is deleted. The
        // error_code overload keeps a failed deletion from throwing out of the destructor.
        engine_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The panel index is a class-level value and is set before the load, so the scene's objects
    // find it there when they start. It has to follow the constructor, which resets such values.
    void open(int32_t panel) {
        game::Coins_manager::MiniGamesIndex = panel;
        engine_->load_now("Rewards");
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kFrame);
    }
    // Adding 0.5 rounds to the nearest frame count: 2.5 s gives 150 frames and 0.6 s gives 36.
    void run(double seconds) { frames(static_cast<int>(seconds * 60 + 0.5)); }
    engine::GameObject& obj(const std::string& path) { return rs_test::object_at(*engine_, path); }
    template <class T>
    T& comp(const std::string& path) {
        return rs_test::component_at<T>(*engine_, path);
    }
    game::Coins_manager& manager() { return comp<game::Coins_manager>("CoinsManager"); }

    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

// For each sector: a real spin onto it, and the pointer's 2D collision names that sector's tag
// (logged right after "Spin Count  N") and pays what its table says.
TEST_F(RewardScene, EveryPrizeWheelSectorPaysItsOwnTag) {
    open(2);
    const std::string panel = "RewardsCanvas/Games/DiamondWheel";
    auto& wheel = comp<game::PrizeWheel>(panel);
    const std::map<std::string, std::string> award = {
        {"10", "here 10 diamonds"}, {"Diamonds", "here diamonds"}, {"Jewels", "here gems"}, {"Coins", ""}, {"Empty", ""}};
    for (int32_t k = 0; k < 12; ++k) {
        // Coins and tries are refilled for each sector, so no spin is refused for want of either.
        manager().coins = 5000;
        comp<game::TryManager>("Tries").Tries = 5;
        const std::string tag = obj(panel + "/Wheel/Sector" + std::to_string(k)).tag;
        // Remembering the journal's size keeps the lines of earlier sectors out of this round's
        // search.
        const size_t mark = engine::journal().size();
        // The queued value replaces the next random draw, which makes the wheel stop on sector k.
        engine::random::queue({static_cast<double>(k)});
        wheel.Spin();
        run(2.5);
        const auto lines = rs_test::journal_texts(engine::JournalKind::Log, mark);
        const std::string count = "Spin Count  " + std::to_string(k);
        auto at = std::find(lines.begin(), lines.end(), count);
        // These two checks must abort the test, since the next line reads the element after the
        // match.
        ASSERT_NE(at, lines.end()) << "no collision for sector " << k;
        ASSERT_NE(at + 1, lines.end());
        EXPECT_EQ(*(at + 1), tag) << "sector " << k;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), count), 1) << "sector " << k << " paid twice";
        if (!award.at(tag).empty()) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), award.at(tag)), lines.end()) << "sector " << k;
        }
        run(0.6);
    }
}

// A range of 100 to 1499 holds 1400 values, so 3000 evenly spread draws should land close to both
// ends. The fixed seed makes the result repeatable.
TEST_F(RewardScene, CoinAwardsStayWithin100To1499) {
    open(3);
    engine::random::seed(11);
    // Both start values lie outside the allowed range, so the first award replaces them.
    int32_t low = 1500, high = 0;
    for (int i = 0; i < 3000; ++i) {
        const int32_t before = manager().coins;
        manager().OnWinCoins();
        // Even 3000 awards of 1499 add under 4.5 million coins, so the 32-bit limit cannot shorten
        // a measured difference.
        const int32_t won = manager().coins - before;
        low = std::min(low, won);
        high = std::max(high, won);
    }
    EXPECT_GE(low, 100);
    EXPECT_LE(high, 1499);
    // Both ends are reached: the range is not cut short.
    EXPECT_LT(low, 110);
    EXPECT_GT(high, 1489);
}

}  // namespace

/*
 * Turns the tag of the object a wheel collides with into a reward from Coins_manager. In
 * Spin_wheel_1 three flags choose which tags pay what, and a shared spin count decides when an
 * interstitial follows. PrioritiesWheel pays nothing itself: it stores its tag in the manager for
 * a later comparison.
 */
#include "game/rewards/Spin_wheel_1.h"

#include "game/rewards/Coins_manager.h"
#include "game/rewards/arithmetic.h"

namespace game {

using rewards::text_of;

void Spin_wheel_1::on_collision_enter_2d(const engine::Collision2D& c) {
    Coins_manager& manager = *Coins_manager::instance;
    FortuneWheelDisplay& display = *manager.wheelDisplay;
    const std::string& tag = c.other->tag;
    engine::log::debug("Spin Count  " + text_of(display.SpinCount));
    engine::log::debug(tag);

    // The three flags are tested independently, so a wheel with two of them set applies both sets
    // of rules to one collision.
    if (random_spinwheel) {
        if (tag == "Coins") {
            engine::log::debug("You Won Coins");
            manager.OnWinCoins();
        } else {
            engine::log::debug("Better Luck Next Time");
        }
    }
    if (diamonds_Spin_wheel) {
        if (tag == "10") {
            engine::log::debug("You Won");
            manager.OnWin10Diamonds();
        } else if (tag == "Diamonds") {
            engine::log::debug("You Won");
            manager.OnWinDiamonds();
        } else if (tag == "Jewels") {
            engine::log::debug("You Won");
            manager.OnWinGems();
        } else if (tag == "Coins") {
            engine::log::debug("You Won coins");
            manager.OnWinCoins();
        } else {
            engine::log::debug("Better Luck Next Time");
        }
    }
    if (WheelStar) {
        if (tag == "Empty") {
            engine::log::debug("Better Luck Next Time");
        } else if (tag == "Coins") {
            engine::log::debug("You Won coins");
            manager.OnWinCoins();
        } else {
            // Here an unlisted tag wins, unlike on the wheels above: anything but Empty and Coins
            // pays coins, ten diamonds and gems together.
            engine::log::debug("You Won coins");
            manager.OnWinCoins();
            manager.OnWin10Diamonds();
            manager.OnWinGems();
        }
    }

    // Losing stops count too. The increment comes before the tests, so the first stop is tested as
    // 1, whereas FortuneWheelDisplay::pay tests the old count.
    display.SpinCount = rewards::clamped_add(display.SpinCount, 1);
    const int32_t count = display.SpinCount;
    // With no at 2 the interstitial comes at counts 3, 6 and 9; with 5 or 7 it comes at 1, 3 and
    // 5.
    if (manager.no == 2 && count % 3 == 0) {
        engine::log::error("Count " + text_of(manager.no));
        rewards::show_reward_interstitial();
    } else if (manager.no == 5 && count % 2 != 0) {
        rewards::show_reward_interstitial();
    } else if (manager.no == 7 && count % 2 != 0) {
        engine::log::error("Count " + text_of(manager.no));
        rewards::show_reward_interstitial();
    }
}

void PrioritiesWheel::on_collision_enter_2d(const engine::Collision2D& c) {
    Coins_manager& manager = *Coins_manager::instance;
    const std::string& tag = c.other->tag;
    engine::log::debug(tag);
    if (string1) {
        engine::log::debug(rewards::text_of(string1));
        manager.string1 = tag;
        // The wheel with the flag starts the comparison one second later, which gives the other
        // wheel time to store string2. A tag arriving after that is too late for this comparison.
        manager.invoke("compare", 1);
    } else {
        manager.string2 = tag;
        engine::log::debug("else  " + rewards::text_of(string1));
    }
}

RS_REFLECT(Spin_wheel_1) {
    r.field("random_spinwheel", &Spin_wheel_1::random_spinwheel);
    r.field("diamonds_Spin_wheel", &Spin_wheel_1::diamonds_Spin_wheel);
    r.field("WheelStar", &Spin_wheel_1::WheelStar);
}

RS_REFLECT(PrioritiesWheel) { r.field("string1", &PrioritiesWheel::string1); }

}  // namespace game

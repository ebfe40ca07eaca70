/*
 * Keeps the three balances in memory, in the stored preferences and on the wheel display in step.
 * On start it picks and opens a mini-game panel and loads the balances, adding a bonus on the
 * first visit. Every later award or spin charge here goes through `change`, which updates memory,
 * stores the result and starts the count-up. `compare` turns two equal pointer tags into such
 * awards. The open panel's index also decides what a spin costs.
 */
#include "game/rewards/Coins_manager.h"

#include "engine/platform/platform.h"
#include "game/rewards/arithmetic.h"
#include "game/rewards/FortuneWheelDisplay.h"

namespace game {

using rewards::text_of;

// ExchangeCoins and GiveReward dereference `instance` when they are enabled, so the manager has to
// wake before them.
void Coins_manager::awake() { instance = this; }

void Coins_manager::start() {
    // A preset index is taken as it is; `ActiveGame` on the next line checks its range.
    no = MiniGamesIndex == -1 ? engine::random::range(0, static_cast<int32_t>(Games.size())) : MiniGamesIndex;
    ActiveGame();
    auto& prefs = engine::platform::prefs();
    FortuneWheelDisplay& display = *wheelDisplay;
    // Any non-zero "first_time" marks a returning player, whose balances are only read and shown.
    if (prefs.get_int("first_time", 0) != 0) {
        diamonds = prefs.get_int("Diamonds", 0);
        coins = prefs.get_int("Coins", 0);
        Gems = prefs.get_int("Gems", 0);
        display.CurrentCoinsText->text = text_of(coins);
        display.Gems->text = text_of(Gems);
        display.Diamonds->text = text_of(diamonds);
        return;
    }
    // First visit: the bonus is added to whatever a scene handler stored before, and diamonds and
    // gems stored before are kept too, so that the first award does not write over them.
    prefs.set_int("first_time", 1);
    diamonds = prefs.get_int("Diamonds", 0);
    Gems = prefs.get_int("Gems", 0);
    // With 300 coins already stored, the first visit starts at 2300.
    coins = rewards::clamped_add(prefs.get_int("Coins", 0), 2000);
    display.CurrentCoinsText->text = text_of(coins);
    prefs.set_int("Coins", coins);
}

// Applies a signed amount to one balance. The display gets the value before and the value after,
// which `count_up` then has at hand: 500 coins and an amount of -100 leave 500 as previous and 400
// as current.
void Coins_manager::change(rewards::Counter which, int64_t amount) {
    FortuneWheelDisplay& display = *wheelDisplay;
    auto& prefs = engine::platform::prefs();
    switch (which) {
        case rewards::Counter::Coins:
            // The previous amount must be copied before the balance is overwritten, or both ends
            // of the count-up would be equal.
            display.PreviousCoinsAmount = coins;
            coins = rewards::clamped_add(coins, amount);
            prefs.set_int("Coins", coins);
            display.CurrentCoinsAmount = coins;
            break;
        case rewards::Counter::Diamonds:
            display.PreviousAmountDiamonds = diamonds;
            diamonds = rewards::clamped_add(diamonds, amount);
            prefs.set_int("Diamonds", diamonds);
            display.CurrentAmountDiamonds = diamonds;
            break;
        case rewards::Counter::Gems:
            display.PreviousAmountGems = Gems;
            Gems = rewards::clamped_add(Gems, amount);
            prefs.set_int("Gems", Gems);
            display.CurrentAmountGems = Gems;
            break;
    }
    // The new balance is already in memory and in the preferences here, so the award does not
    // depend on the count-up running to its end.
    start_routine(rewards::count_up(wheelDisplay, which), "count_up");
}

void Coins_manager::OnWinCoins() { change(rewards::Counter::Coins, engine::random::range(100, 1500)); }

void Coins_manager::OnWinDiamonds() {
    engine::log::debug("here diamonds");
    change(rewards::Counter::Diamonds, 1);
}

void Coins_manager::OnWin10Diamonds() {
    engine::log::debug("here 10 diamonds");
    change(rewards::Counter::Diamonds, 10);
}

void Coins_manager::OnWinGems() {
    engine::log::debug("here gems");
    change(rewards::Counter::Gems, 10);
}

// Widened to 64 bits before the sign is flipped, since negating the lowest 32-bit value would
// overflow. The balance is not tested here; a caller that has to refuse a spin asks `CanPaySpin`
// first.
void Coins_manager::TaptoSpin() { change(rewards::Counter::Coins, -static_cast<int64_t>(SpinCost())); }

// Depends on `no`, so the answer is meaningful once `start` has chosen the panel.
int32_t Coins_manager::SpinCost() const { return rewards::spin_cost(no, wheelDisplay->TurnCost); }

bool Coins_manager::CanPaySpin() const { return rewards::can_pay_spin(coins, SpinCost()); }

void Coins_manager::NotEnoughCoins() { No_Enough_Coins->set_active(true); }

void Coins_manager::ActiveGame() {
    // The negative test comes first because the cast would turn -1 into a huge index. An empty
    // `Games` list throws for any index. Other panels are not closed here.
    if (no < 0 || static_cast<size_t>(no) >= Games.size())
        throw std::out_of_range("panel " + text_of(no) + " is not among the " + text_of(static_cast<int32_t>(Games.size())) +
                                " of Games");
    Games[static_cast<size_t>(no)]->set_active(true);
}

// Judges a finished spin by the tags in `string1` and `string2`. Different tags award nothing; the
// spin is counted either way.
void Coins_manager::compare() {
    FortuneWheelDisplay& display = *wheelDisplay;
    engine::log::error("Count " + text_of(display.SpinCount));
    engine::log::debug("Better Luck Next Time");
    // Tests the count before this call raises it at the end, so on panel 4 the interstitial
    // belongs to the call that finds exactly 1.
    if (display.SpinCount == 1 && no == 4) {
        engine::log::error("Count " + text_of(4));
        rewards::show_reward_interstitial();
    }
    if (string1 == string2) {
        if (string1 == "Jewels") {
            OnWinGems();
        } else if (string1 == "Coins") {
            OnWinCoins();
        } else if (string1 == "Gift") {
            // A gift pays one of the three awards, picked at random.
            switch (engine::random::range(0, 3)) {
                case 0: OnWinCoins(); break;
                case 1: OnWinGems(); break;
                default: OnWinDiamonds(); break;
            }
        } else {
            // Any other matching pair pays all three awards, each with its own stored change and
            // count-up.
            OnWinCoins();
            OnWinGems();
            OnWinDiamonds();
        }
    }
    display.SpinCount = rewards::clamped_add(display.SpinCount, 1);
}

RS_REFLECT(Coins_manager) {
    r.field("coins", &Coins_manager::coins);
    r.field("diamonds", &Coins_manager::diamonds);
    r.field("Gems", &Coins_manager::Gems);
    r.static_field("instance", [] { return &Coins_manager::instance; });
    r.field("wheelDisplay", &Coins_manager::wheelDisplay);
    r.field("string1", &Coins_manager::string1);
    r.field("string2", &Coins_manager::string2);
    r.field("Games", &Coins_manager::Games);
    r.field("No_Enough_Coins", &Coins_manager::No_Enough_Coins);
    r.static_field("MiniGamesIndex", [] { return &Coins_manager::MiniGamesIndex; });
    r.field("no", &Coins_manager::no);
    r.op("TaptoSpin", &Coins_manager::TaptoSpin);
    r.op("OnWinCoins", &Coins_manager::OnWinCoins);
    r.op("OnWinDiamonds", &Coins_manager::OnWinDiamonds);
    r.op("OnWin10Diamonds", &Coins_manager::OnWin10Diamonds);
    r.op("OnWinGems", &Coins_manager::OnWinGems);
    r.op("NotEnoughCoins", &Coins_manager::NotEnoughCoins);
    r.op("ActiveGame", &Coins_manager::ActiveGame);
    r.op("compare", &Coins_manager::compare);
    r.op("SpinCost", &Coins_manager::SpinCost);
}

}  // namespace game

/*
 * Holds three behaviours that act when they are enabled. ExchangeCoins shows the manager's
 * diamonds and gems and, on `onExchange`, turns all of both into coins; GiveReward grants a coin
 * award; PopUp opens a panel with its text. The first two work on the balances of
 * `Coins_manager::instance`, which must be set by then.
 */
#include "game/rewards/ExchangeCoins.h"

#include "engine/platform/platform.h"
#include "engine/sdk/sdk.h"
#include "game/rewards/Coins_manager.h"
#include "game/rewards/RewardedVideo.h"
#include "game/rewards/arithmetic.h"
#include "services/ads/CustomAnalytics.h"

namespace game {

using rewards::text_of;

void ExchangeCoins::on_enable() {
    wheelDisplay = engine::find_object_of_type<FortuneWheelDisplay>();
    Coins_manager& manager = *Coins_manager::instance;
    Diamonds->text = text_of(manager.diamonds);
    Crystals->text = text_of(manager.Gems);
    // Static, so other code can tell that the exchange panel is open without a reference to it;
    // `on_disable` clears it.
    IsExchangeCoins = true;
    engine::log::debug("IsExchangeCoins Enabled  " + text_of(IsExchangeCoins));
}

void ExchangeCoins::on_disable() {
    IsExchangeCoins = false;
    engine::log::debug("IsExchangeCoins   " + text_of(IsExchangeCoins));
}

void ExchangeCoins::onExchange() {
    Coins_manager& manager = *Coins_manager::instance;
    // A diamond is worth 50 coins and a gem 20: 3 diamonds and 10 gems give 150 + 200 = 350, so
    // 1000 coins become 1350.
    exchanged_diamonds = rewards::clamped_mul(manager.diamonds, 50);
    exchanged_gems = rewards::clamped_mul(manager.Gems, 20);
    total_coins = rewards::clamped_add(exchanged_diamonds, exchanged_gems);

    auto& prefs = engine::platform::prefs();
    manager.coins = rewards::clamped_add(manager.coins, total_coins);
    prefs.set_int("Coins", manager.coins);
    prefs.set_int("Diamonds", 0);
    prefs.set_int("Gems", 0);

    showed_text->text = text_of(manager.coins) + " Coins You Get After Exchanging";
    FortuneWheelDisplay& display = *wheelDisplay;
    // The texts are written directly rather than through the manager's `change`, so the new
    // amounts appear without a count-up.
    display.CurrentCoinsText->text = text_of(manager.coins);
    display.Gems->text = "0";
    display.Diamonds->text = "0";
    // The balances in memory have to be cleared along with the stored ones: the next award adds to
    // memory and stores the sum, which would bring the exchanged amounts back.
    manager.Gems = 0;
    manager.diamonds = 0;

    // The exchange is complete by now; a scene without a RewardedVideo only skips the reload and
    // the button.
    if (auto* video = engine::find_object_of_type<RewardedVideo>()) {
        engine::sdk::ads().load_rewarded(RewardedVideo::RewardNo);
        engine::log::debug("Reload RewardedVideo Exchange");
        video->ExchnageCoinsButton->interactable = false;
    }
    CustomAnalytics::logLevelStarted("Coins", "Exchange");
}

// Pays on each enabling, so switching the object off and on again grants another award.
void GiveReward::on_enable() { Coins_manager::instance->OnWinCoins(); }

void PopUp::on_enable() {
    pop_up_panel->set_active(true);
    pop_up_text->text = text_to_show;
}

RS_REFLECT(ExchangeCoins) {
    r.field("Diamonds", &ExchangeCoins::Diamonds);
    r.field("Crystals", &ExchangeCoins::Crystals);
    r.field("exchanged_diamonds", &ExchangeCoins::exchanged_diamonds);
    r.field("exchanged_gems", &ExchangeCoins::exchanged_gems);
    r.field("total_coins", &ExchangeCoins::total_coins);
    r.field("showed_text", &ExchangeCoins::showed_text);
    r.field("wheelDisplay", &ExchangeCoins::wheelDisplay);
    r.static_field("IsExchangeCoins", [] { return &ExchangeCoins::IsExchangeCoins; });
    r.op("onExchange", &ExchangeCoins::onExchange);
}

RS_REFLECT(GiveReward) {}

RS_REFLECT(PopUp) {
    r.field("pop_up_panel", &PopUp::pop_up_panel);
    r.field("text_to_show", &PopUp::text_to_show);
    r.field("pop_up_text", &PopUp::pop_up_text);
}

}  // namespace game

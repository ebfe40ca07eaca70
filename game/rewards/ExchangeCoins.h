// The exchange panel: every diamond (50 coins) and gem (20 coins) into coins, once a rewarded
// video has unlocked the exchange button.
#pragma once

#include <cstdint>

#include "engine/api.h"
#include "engine/ui/ui.h"
#include "game/rewards/FortuneWheelDisplay.h"

namespace game {

class ExchangeCoins : public engine::Behaviour {
public:
    engine::Ref<engine::Text> Diamonds;  // the diamond balance when the panel opened
    engine::Ref<engine::Text> Crystals;  // the gem balance when the panel opened
    int32_t exchanged_diamonds = 0;
    int32_t exchanged_gems = 0;
    int32_t total_coins = 0;
    engine::Ref<engine::Text> showed_text;
    engine::Ref<FortuneWheelDisplay> wheelDisplay;  // found when enabled
    static inline thread_local bool IsExchangeCoins = false;     // an exchange panel is open

    void on_enable() override;
    void on_disable() override;

    void onExchange();
};

class GiveReward : public engine::Behaviour {
public:
    void on_enable() override;
};

class PopUp : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> pop_up_panel;
    std::string text_to_show;
    engine::Ref<engine::Text> pop_up_text;

    void on_enable() override;
};

}  // namespace game

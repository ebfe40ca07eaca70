// Adds amounts to the stored balances and reads them back, without touching Coins_manager or the
// counters. One per run: a second one removes its own scene object.
#pragma once

#include <cstdint>

#include "engine/api.h"

namespace game {

class PlayerPrefManager : public engine::Behaviour {
public:
    static inline thread_local engine::Ref<PlayerPrefManager> _instance;

    void awake() override;
    void start() override;

    // The registered utility; without one, the first active one of the loaded scenes, registered.
    static engine::Ref<PlayerPrefManager> Instance();

    // Despite their names these add to the stored value (held at the 32-bit limits).
    void SetGameCoins(int32_t coins);
    void SetGameDiamonds(int32_t diamond);
    void SetGameGems(int32_t Gems);
    void SetGameReward(int32_t coins, int32_t diamond, int32_t Gems);
    int32_t GetGameCoins() const;
    int32_t GetGameDiamonds() const;
    int32_t GetGameGems() const;
};

}  // namespace game

/*
 * Keeps running totals in the platform's preferences under three keys, and registers one object as
 * the shared instance. The setters all go through add_stored, and the getters read the same keys,
 * so a key must be spelled alike in both places.
 */
#include "game/rewards/PlayerPrefManager.h"

#include "engine/platform/platform.h"
#include "game/rewards/arithmetic.h"

namespace game {

namespace {
// A missing key counts as 0, so a first amount of 50 stores 50 and a following 20 stores 70. A
// negative amount lowers the balance.
void add_stored(const char* key, int32_t amount) {
    auto& prefs = engine::platform::prefs();
    prefs.set_int(key, rewards::clamped_add(prefs.get_int(key, 0), amount));
}
}  // namespace

// Instance may have registered this very object before its awake ran; then neither branch applies
// and the object stays.
void PlayerPrefManager::awake() {
    if (!_instance) {
        _instance = this;
    } else if (_instance.get() != this) {
        engine::destroy(&game_object());
    }
}

void PlayerPrefManager::start() {
    // A second utility has already asked for its own removal when it was created; the removal
    // happens at the end of the frame, and it is not an initialised utility until then.
    if (_instance.get() != this) return;
    engine::log::debug("initialized PlayerPrefManager");
}

// Searches again while nothing is registered, so it can be called before awake. The result is
// empty if the search finds none, and callers must allow for that.
engine::Ref<PlayerPrefManager> PlayerPrefManager::Instance() {
    if (!_instance) _instance = engine::find_object_of_type<PlayerPrefManager>();
    return _instance;
}

void PlayerPrefManager::SetGameCoins(int32_t coins) { add_stored("Coins", coins); }
void PlayerPrefManager::SetGameDiamonds(int32_t diamond) { add_stored("Diamonds", diamond); }
void PlayerPrefManager::SetGameGems(int32_t Gems) { add_stored("Gems", Gems); }

void PlayerPrefManager::SetGameReward(int32_t coins, int32_t diamond, int32_t Gems) {
    SetGameCoins(coins);
    SetGameDiamonds(diamond);
    SetGameGems(Gems);
}

int32_t PlayerPrefManager::GetGameCoins() const { return engine::platform::prefs().get_int("Coins", 0); }
int32_t PlayerPrefManager::GetGameDiamonds() const { return engine::platform::prefs().get_int("Diamonds", 0); }
int32_t PlayerPrefManager::GetGameGems() const { return engine::platform::prefs().get_int("Gems", 0); }

RS_REFLECT(PlayerPrefManager) {
    r.static_field("_instance", [] { return &PlayerPrefManager::_instance; });
    r.static_op("Instance", &PlayerPrefManager::Instance);
    r.op("SetGameCoins", &PlayerPrefManager::SetGameCoins);
    r.op("SetGameDiamonds", &PlayerPrefManager::SetGameDiamonds);
    r.op("SetGameGems", &PlayerPrefManager::SetGameGems);
    r.op("SetGameReward", &PlayerPrefManager::SetGameReward);
    r.op("GetGameCoins", &PlayerPrefManager::GetGameCoins);
    r.op("GetGameDiamonds", &PlayerPrefManager::GetGameDiamonds);
    r.op("GetGameGems", &PlayerPrefManager::GetGameGems);
}

}  // namespace game

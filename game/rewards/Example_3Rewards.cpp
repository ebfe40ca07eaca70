/*
 * Turns a reward index into one line of text naming the reward and its two neighbours, and sends
 * it to the listeners of `_OnResult`.
 */
#include "game/rewards/Example_3Rewards.h"

#include <fmt/format.h>

#include "game/rewards/PrizeWheel.h"
#include "game/rewards/arithmetic.h"

namespace game {

void Example_3Rewards::CollectReward(int32_t Index) {
    const std::vector<std::string>& rewards = _Game->Rewards;
    const auto n = static_cast<int32_t>(rewards.size());
    // Checked before the list is read; an empty list rejects every index.
    if (Index < 0 || Index >= n)
        throw std::out_of_range(fmt::format("reward {} is not among the {} of the game", Index, n));
    const int32_t prev = rewards::previous_index(Index, n);
    const int32_t next = rewards::next_index(Index, n);
    // If the neighbours of 1 are 0 and 2, rewards A, B, C give "0(A), 1(B), 2(C)".
    _OnResult.invoke(fmt::format("{0}({1}), {2}({3}), {4}({5})", prev, rewards[static_cast<size_t>(prev)], Index,
                                 rewards[static_cast<size_t>(Index)], next, rewards[static_cast<size_t>(next)]));
}

RS_REFLECT(Example_3Rewards) {
    r.field("_Game", &Example_3Rewards::_Game);
    r.field("_OnResult", &Example_3Rewards::_OnResult);
    r.op("CollectReward", &Example_3Rewards::CollectReward);
}

}  // namespace game

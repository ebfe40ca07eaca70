#include "engine/scenario/suggest.h"

#include <algorithm>
#include <cctype>

namespace scenario {
namespace {

// Edit distance in half steps: a change of case alone costs 1, any other change (a swap of two
// neighbours included) 2.
size_t distance(const std::string& a, const std::string& b) {
    std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = 2 * j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = 2 * i;
        for (size_t j = 1; j <= b.size(); ++j) {
            char x = a[i - 1], y = b[j - 1];
            size_t sub = x == y ? 0
                         : std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)) ? 1
                                                                                                                        : 2;
            cur[j] = std::min({prev[j] + 2, cur[j - 1] + 2, prev[j - 1] + sub});
            if (i > 1 && j > 1 && x == b[j - 2] && a[i - 2] == y) cur[j] = std::min(cur[j], before[j - 2] + 2);
        }
        std::swap(before, prev);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

}  // namespace

std::vector<std::string> nearest_names(const std::string& word, const std::vector<std::string>& known, size_t limit) {
    std::vector<std::pair<size_t, std::string>> scored;
    // About a third of the word may be wrong, at least one change.
    const size_t allowed = std::max<size_t>(2, 2 * ((word.size() + 2) / 3));
    for (const std::string& k : known) {
        if (k == word) continue;
        size_t d = distance(word, k);
        // A known name that starts with the word, or contains it, is near whatever its length.
        bool contains = word.size() >= 3 && k.find(word) != std::string::npos;
        if (d <= allowed || contains) scored.emplace_back(contains ? std::min(d, allowed) : d, k);
    }
    std::stable_sort(scored.begin(), scored.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (auto& [d, k] : scored) {
        if (out.size() >= limit) break;
        if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
    return out;
}

std::string did_you_mean(const std::string& word, const std::vector<std::string>& known) {
    auto near = nearest_names(word, known);
    if (near.empty()) return {};
    std::string out = "; did you mean ";
    for (size_t i = 0; i < near.size(); ++i)
        out += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + ("\"" + near[i] + "\"");
    return out + "?";
}

}  // namespace scenario

// Nearest known names for a word that names nothing, for messages that say what exists.
#pragma once

#include <string>
#include <vector>

namespace scenario {

// The known names closest to `word` by edit distance (case counted as half a change), closest
// first, at most `limit`; only those near enough to be a likely slip.
std::vector<std::string> nearest_names(const std::string& word, const std::vector<std::string>& known, size_t limit = 3);

// "; did you mean \"a\"?" or "; did you mean \"a\" or \"b\"?", empty when nothing is near.
std::string did_you_mean(const std::string& word, const std::vector<std::string>& known);

}  // namespace scenario

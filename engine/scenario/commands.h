// Helpers the command files share.
#pragma once

#include <string>
#include <vector>

#include "engine/scenario/runner.h"

namespace scenario {

// Words already checked by the parse (after ${assets} and @NAME they may still be wrong).
float number_word(const std::string& w);
int32_t whole_word(const std::string& w);
bool bool_word(const std::string& w);

// `call` and `expect call`: the words [PATH] Class.operation ARG... (the first `count` words of
// the command) name an operation and its arguments; answers its result. An error escaping the
// operation fails the scenario as any escaped error does.
engine::Value call_operation(Runner& r, const Command& c, size_t count);
// Parse check of those words.
void check_call_words(const std::vector<std::string>& words);

// "once", "3 times".
std::string times(int32_t n);

// "expected X, found Y" with the subject first.
[[noreturn]] void expected(const std::string& subject, const std::string& want, const std::string& found);

}  // namespace scenario

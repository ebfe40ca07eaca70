/*
 * Turns command words into numbers and truth values, and throws a Failure with a readable message
 * for a word that does not parse or a check that does not hold.
 */
#include "engine/scenario/commands.h"

#include "engine/core/text.h"

namespace scenario {

float number_word(const std::string& w) {
    float f = 0;
    if (!engine::parse_float(w, f)) throw Failure("\"" + w + "\" is not a number");
    return f;
}
int32_t whole_word(const std::string& w) {
    int32_t i = 0;
    if (!engine::parse_int(w, i)) throw Failure("\"" + w + "\" is not a whole number");
    return i;
}
// Any word but "true" reads as false, a misspelt one included.
bool bool_word(const std::string& w) { return w == "true"; }

void expected(const std::string& subject, const std::string& want, const std::string& found) {
    throw Failure(subject + ": expected " + want + ", found " + found);
}

std::string times(int32_t n) { return n == 1 ? std::string("once") : std::to_string(n) + " times"; }

}  // namespace scenario

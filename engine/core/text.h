// Numbers and bools as the game's texts show them: "12", "True", "65.7" (the shortest form that
// reads back as the same float).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

std::string to_text(int32_t v);
std::string to_text(int64_t v);
std::string to_text(bool v);
std::string to_text(float v);
std::string to_text(double v);
// to_text(v) added to the end of `out`: no allocation once `out` has the room.
void append_text(std::string& out, float v);
inline std::string to_text(const char* s) { return s; }
inline std::string to_text(std::string_view s) { return std::string(s); }

// Parses a whole string; false when it is not entirely a number.
bool parse_int(std::string_view s, int32_t& out);
bool parse_float(std::string_view s, float& out);
bool parse_bool(std::string_view s, bool& out);  // true/false, True/False

// `s` with each control byte (0x00 to 0x1F and 0x7F, line ends and tabs included) written as \xNN,
// for messages that quote outside text: a terminal then shows the bytes instead of obeying them,
// and a message stays on one line.
std::string printable(std::string_view s);

}  // namespace engine

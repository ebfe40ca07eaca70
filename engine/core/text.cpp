/*
 * Turns numbers and bools into text and back. Floats and doubles share one template that writes
 * into a 64-byte stack buffer, which to_text copies to a new string and append_text adds to an
 * existing one. The parsers succeed only if they use up the whole string.
 */
#include "engine/core/text.h"

#include <charconv>
#include <cmath>

namespace engine {

std::string to_text(int32_t v) { return std::to_string(v); }
std::string to_text(int64_t v) { return std::to_string(v); }
std::string to_text(bool v) { return v ? "True" : "False"; }

namespace {
// The view points into `buf` or at a literal, so it must not outlive the caller's buffer.
template <class F>
std::string_view shortest_into(F v, char (&buf)[64]) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";  // also for -0
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, r.ptr};
}
template <class F>
std::string shortest(F v) {
    char buf[64];
    return std::string(shortest_into(v, buf));
}
}  // namespace

std::string to_text(float v) { return shortest(v); }
std::string to_text(double v) { return shortest(v); }
void append_text(std::string& out, float v) {
    char buf[64];
    out += shortest_into(v, buf);
}

bool parse_int(std::string_view s, int32_t& out) {
    // from_chars takes a leading minus but no plus. A lone "+" becomes empty and fails.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // "12a" stops at the 'a' and fails, but `out` already holds 12.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool parse_float(std::string_view s, float& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool parse_bool(std::string_view s, bool& out) {
    if (s == "true" || s == "True") return out = true, true;
    if (s == "false" || s == "False") return out = false, true;
    return false;
}

std::string printable(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        // As a signed char, UTF-8 bytes from 0x80 up would be negative and be escaped.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace engine

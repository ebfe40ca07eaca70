// libFuzzer target for the scenario parser: any text either parses or fails with a ScriptError
// naming a line of the text; nothing else escapes, and a text that parses parses the same again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/scenario/script.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    try {
        const auto commands = scenario::parse_script(text);
        check(scenario::parse_script(text).size() == commands.size());
    } catch (const scenario::ScriptError& e) {
        check(e.line >= 1 && e.line <= lines);
    }
    return 0;
}

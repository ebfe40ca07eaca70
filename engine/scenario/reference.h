// The scenario language's reference, made from the parser's own table: every command with its
// words and what it does. `roboshift commands` prints it; docs/commands.md keeps a copy.
#pragma once

#include <string>
#include <vector>

namespace scenario {

struct CommandHelp {
    const char* name;
    const char* words;  // after the name, as a person writes them; null: from the table's shape
    const char* summary;
};

// The help entries, by command name.
const std::vector<CommandHelp>& command_help();

// The words of a command as the table's shape gives them: "PATH Class.field OP VALUE".
std::string shape_words(const std::string& shape);

// The whole reference as Markdown, in the table's order.
std::string command_reference();

}  // namespace scenario

// The scenario text as commands: words of a line, the table of commands with the shape of their
// words, and the parse that checks a whole file before anything runs.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

class Runner;

// A line that cannot be understood: the word (empty at the end of the line) and why.
struct ParseError : std::runtime_error {
    ParseError(std::string word, std::string why);
    std::string word;
    std::string why;
};

struct Command;
using Exec = void (*)(Runner&, const Command&);
using Check = void (*)(const std::vector<std::string>& args);

struct CommandForm {
    std::string name;  // one to three words: "load", "expect text", "ad ready rewarded"
    // The words after the name, by kind: path member dotted class bool num count int op vec word
    // and literal choices "a|b"; a leading '?' makes a word optional, "..." takes the rest and
    // "+" takes one or more; empty for no words.
    std::string shape;
    Exec exec = nullptr;
    Check check = nullptr;  // extra checks beyond the shape
};

struct Command {
    int line = 0;
    const CommandForm* form = nullptr;
    std::vector<std::string> args;  // the words after the command's name
};

// Splits a line into words: spaces separate, "double quotes" group (\" and \\ inside), a `#`
// word that starts a line or stands alone begins a comment. Throws ParseError.
std::vector<std::string> split_words(std::string_view line);

// Every command of `text`; throws ScriptError for the first line that cannot be understood.
struct ScriptError : std::runtime_error {
    ScriptError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
    int line;
};
std::vector<Command> parse_script(std::string_view text);
// One line's words as a command of the table, checked as the parse checks it. Throws ParseError.
Command parse_command(const std::vector<std::string>& words, int line);

// The table, built once; the parts live beside the commands they run.
const std::vector<CommandForm>& command_table();
void add_setup_commands(std::vector<CommandForm>& t);
void add_acting_commands(std::vector<CommandForm>& t);
void add_checking_commands(std::vector<CommandForm>& t);
void add_service_commands(std::vector<CommandForm>& t);
void add_inspecting_commands(std::vector<CommandForm>& t);

// Word checks shared by shapes and custom checks; each throws ParseError.
void check_word(const std::string& kind, const std::string& word);
bool is_identifier(std::string_view s);
// "Class.name" with an optional "[i]" when `index_ok`.
bool is_member(std::string_view s, bool index_ok);

}  // namespace scenario

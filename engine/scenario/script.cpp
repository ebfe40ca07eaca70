/*
 * Turns scenario text into checked Command values without running them. parse_script walks the
 * text line by line; split_words breaks a line into words, and parse_command finds the longest
 * command name that matches, tests the remaining words against that form's shape and then runs the
 * form's own check if it has one. check_word decides whether a word fits a kind, for shapes and
 * custom checks alike. A ParseError raised on the way leaves parse_script as a ScriptError with
 * the line number added. The command table must stay unchanged once built, because parsed commands
 * keep pointers into it.
 */
#include "engine/scenario/script.h"

#include <algorithm>
#include <cctype>

#include "engine/core/text.h"
#include "engine/scenario/paths.h"

namespace scenario {

// The base class is built first, while `w` and `y` still hold their text; only then are they moved
// into the members. Callers pass an empty word to get the "ends early" wording.
ParseError::ParseError(std::string w, std::string y)
    : std::runtime_error(w.empty() ? "the line ends early: " + y : "\"" + w + "\" not understood: " + y),
      word(std::move(w)),
      why(std::move(y)) {}

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A quote groups only at the start of a word: `a"b c"` gives `a"b` and `c"`. The closing
        // quote ends the word at once, so `"a"b` is two words. `""` gives an empty word, and a
        // quoted `#` never begins a comment.
        if (c == '"') {
            std::string w;
            size_t start = i++;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // `i` is already past the backslash here, so the reported text runs from the
                    // opening quote up to and including the character that may not be escaped.
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\'))
                        throw ParseError(std::string(line.substr(start, i - start + 1)),
                                         "only \\\" and \\\\ may follow a backslash");
                    d = line[i++];
                }
                w += d;
            }
            if (!closed) throw ParseError(std::string(line.substr(start)), "the double quotes are not closed");
            words.push_back(std::move(w));
            continue;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        std::string_view w = line.substr(start, i - start);
        // `#` begins a comment at the start of a line or as a word of its own; `#TAG` is a path.
        if (w[0] == '#' && (words.empty() || w.size() == 1)) break;
        words.emplace_back(w);
    }
    return words;
}

// The casts to unsigned char are needed because the ctype functions are undefined for negative
// char values, which bytes outside ASCII can be.
bool is_identifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Splits at the first dot, so a second dot lands in the name part and fails is_identifier there.
// An empty part on either side fails the same way.
bool is_member(std::string_view s, bool index_ok) {
    size_t dot = s.find('.');
    if (dot == std::string_view::npos || !is_identifier(s.substr(0, dot))) return false;
    std::string_view rest = s.substr(dot + 1);
    size_t br = rest.find('[');
    if (br != std::string_view::npos) {
        if (!index_ok || rest.back() != ']') return false;
        int32_t i;
        // The last character is known to be `]`, so the length cannot go below zero. For
        // "Hero.hp[12]", `rest` is "hp[12]", `br` is 2 and the size is 6, so two characters from
        // position 3 are parsed: "12".
        if (!engine::parse_int(rest.substr(br + 1, rest.size() - br - 2), i) || i < 0) return false;
        rest = rest.substr(0, br);
    }
    return is_identifier(rest);
}

namespace {
bool is_number(std::string_view w) {
    float f;
    return engine::parse_float(w, f);
}
}  // namespace

void check_word(const std::string& kind, const std::string& w) {
    // A remembered value may stand wherever a value or a path may.
    bool remembered = w.size() > 1 && w[0] == '@' && is_identifier(std::string_view(w).substr(1));
    static const char* kinds[] = {"word", "path", "member", "dotted", "class", "bool", "num", "count", "int", "op", "vec"};
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) {
        // A literal word, or a choice of them: "errors", "on|off".
        size_t start = 0;
        // Tries the choices one by one. For "on|off" it compares "on", then "off"; at the last one
        // `bar` is npos, and the oversized length makes substr run to the end. A single literal is
        // simply a list of one.
        while (true) {
            size_t bar = kind.find('|', start);
            if (kind.substr(start, bar - start) == w) return;
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        std::string list = kind;
        std::replace(list.begin(), list.end(), '|', ',');
        throw ParseError(w, kind.find('|') == std::string::npos ? "expected " + kind : "expected one of " + list);
    }
    if (kind == "word") return;
    if (kind == "path") {
        if (remembered) return;
        // The parsed path is thrown away; only its failure matters. It is turned into a ParseError
        // because parse_script catches that type alone to add a line number.
        try {
            parse_path(w);
        } catch (const std::invalid_argument& e) {
            throw ParseError(w, e.what());
        }
        return;
    }
    if (kind == "member") {
        if (!is_member(w, true)) throw ParseError(w, "expected Class.field or Class.field[i]");
        return;
    }
    if (kind == "dotted") {
        if (!is_member(w, false)) throw ParseError(w, "expected Class.name");
        return;
    }
    if (kind == "class") {
        if (!is_identifier(w)) throw ParseError(w, "expected a class name");
        return;
    }
    if (kind == "bool") {
        if (w != "true" && w != "false") throw ParseError(w, "expected true or false");
        return;
    }
    if (kind == "num") {
        if (!is_number(w)) throw ParseError(w, "expected a number");
        return;
    }
    if (kind == "count" || kind == "int") {
        int32_t i;
        if (!engine::parse_int(w, i) || (kind == "count" && i < 0))
            throw ParseError(w, kind == "count" ? "expected a whole number, 0 or more" : "expected a whole number");
        return;
    }
    if (kind == "op") {
        static const char* ops[] = {"==", "!=", "<", "<=", ">", ">="};
        if (std::find(std::begin(ops), std::end(ops), w) == std::end(ops))
            throw ParseError(w, "expected one of == != < <= > >=");
        return;
    }
    if (kind == "vec") {
        if (remembered) return;
        // `n` starts at 1 because there is one number more than there are commas. "1,2,3" has two
        // commas, so the loop checks "1" and "2" and leaves `n` at 3; the number after the last
        // comma is checked below.
        size_t n = 1;
        size_t start = 0;
        for (size_t comma; (comma = w.find(',', start)) != std::string::npos; start = comma + 1, ++n)
            if (!is_number(std::string_view(w).substr(start, comma - start)))
                throw ParseError(w, "expected numbers joined by commas");
        if (!is_number(std::string_view(w).substr(start)) || n < 3 || n > 4)
            throw ParseError(w, "expected 3 or 4 numbers joined by commas");
        return;
    }
}

namespace {

std::vector<std::string> shape_tokens(const std::string& shape) { return split_words(shape); }

std::string kind_words(const std::string& kind) {
    static const std::pair<const char*, const char*> names[] = {
        {"path", "a path"}, {"member", "Class.field"}, {"dotted", "Class.name"}, {"class", "a class name"},
        {"bool", "true or false"}, {"num", "a number"}, {"count", "a whole number"}, {"int", "a whole number"},
        {"op", "an operator (== != < <= > >=)"}, {"vec", "numbers joined by commas"}, {"word", "a word"},
    };
    for (auto& [k, n] : names)
        if (kind == k) return n;
    std::string list = kind;
    size_t bar;
    while ((bar = list.find('|')) != std::string::npos) list.replace(bar, 1, " or ");
    return list;
}

// Walks the shape and the words in step, with `a` counting the words used. For "word ?word", one
// word passes, two pass, and a third is reported as too many because the command takes 2.
void check_shape(const CommandForm& form, const std::vector<std::string>& args) {
    auto tokens = shape_tokens(form.shape);
    size_t a = 0;
    for (const std::string& tok : tokens) {
        if (tok == "...") return;
        if (tok == "+") {
            if (a >= args.size()) throw ParseError("", form.name + " needs at least one more word");
            return;
        }
        bool optional = tok[0] == '?';
        std::string kind = optional ? tok.substr(1) : tok;
        if (a >= args.size()) {
            // A missing optional word ends the check, so tokens after it are not looked at. A
            // required token placed behind an optional one would go unchecked.
            if (optional) return;
            throw ParseError("", form.name + " needs " + kind_words(kind) + " here");
        }
        check_word(kind, args[a++]);
    }
    if (a < args.size())
        throw ParseError(args[a], "too many words: " + form.name + " takes " + std::to_string(a) + (a == 1 ? " word" : " words"));
}

// Returns a pointer into the static table and puts the number of words in the name into `used`, or
// returns null and leaves `used` alone.
const CommandForm* match(const std::vector<std::string>& words, size_t& used) {
    const auto& table = command_table();
    // The longest name is tried first, so a two-word command wins over a one-word command with the
    // same beginning. For `expect prefs gold absent` it looks up "expect prefs gold", then finds
    // "expect prefs" with `used` at 2.
    for (size_t n = std::min<size_t>(3, words.size()); n >= 1; --n) {
        std::string name = words[0];
        for (size_t i = 1; i < n; ++i) name += " " + words[i];
        for (const CommandForm& s : table)
            if (s.name == name) {
                used = n;
                return &s;
            }
    }
    return nullptr;
}

[[noreturn]] void unknown_command(const std::vector<std::string>& words) {
    // Name the word where the known commands stop matching.
    std::vector<std::string> next;
    for (const CommandForm& s : command_table()) {
        auto parts = split_words(s.name);
        // One-word names have no second part to offer, so they are left out of the list.
        if (parts.size() > 1 && parts[0] == words[0]) next.push_back(parts[1]);
    }
    if (next.empty()) throw ParseError(words[0], "no such command");
    std::sort(next.begin(), next.end());
    // Commands of three words can share their second word, and unique removes only neighbouring
    // duplicates, so the sort has to come first.
    next.erase(std::unique(next.begin(), next.end()), next.end());
    std::string list;
    for (auto& n : next) list += (list.empty() ? "" : ", ") + n;
    // With only one word on the line there is nothing to quote, and the message says that the line
    // ends early.
    throw ParseError(words.size() > 1 ? words[1] : "", words[0] + " takes one of: " + list);
}

}  // namespace

Command parse_command(const std::vector<std::string>& words, int line) {
    if (words.empty()) throw ParseError("", "expected a command");
    size_t used = 0;
    const CommandForm* form = match(words, used);
    if (!form) unknown_command(words);
    Command c;
    c.line = line;
    c.form = form;
    c.args.assign(words.begin() + static_cast<std::ptrdiff_t>(used), words.end());
    check_shape(*form, c.args);
    // The shape is checked first so that a custom check can index the words the shape guarantees;
    // the one for `expect banner` reads a[0] without testing the size.
    if (form->check) form->check(c.args);
    return c;
}

std::vector<Command> parse_script(std::string_view text) {
    std::vector<Command> out;
    int line_no = 0;
    size_t start = 0;
    // `<=` lets an empty text, or the end after a final newline, count as one last empty line,
    // which yields no words and no command. The loop then leaves through the npos test.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        ++line_no;
        try {
            auto words = split_words(line);
            // Blank lines and comment lines give no words and are skipped, but they have been
            // counted, so line numbers match the text.
            if (!words.empty()) out.push_back(parse_command(words, line_no));
        } catch (const ParseError& e) {
            throw ScriptError(line_no, e.what());
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

// If two entries had the same name, match would return the one added first, so the order of these
// calls would decide.
const std::vector<CommandForm>& command_table() {
    static const std::vector<CommandForm> table = [] {
        std::vector<CommandForm> t;
        add_setup_commands(t);
        add_acting_commands(t);
        add_checking_commands(t);
        add_service_commands(t);
        add_inspecting_commands(t);
        return t;
    }();
    return table;
}

}  // namespace scenario

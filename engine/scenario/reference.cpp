/*
 * Builds the Markdown reference of the scenario commands by joining two sources: the parser's
 * command table, which decides the rows and their order, and a hand-written help list, which
 * supplies the wording. The two are matched by command name alone. Where the help gives no
 * argument words, they are derived from the shape the parser itself uses. Nothing here runs a
 * command or changes any state beyond tables built once on first use.
 */
#include "engine/scenario/reference.h"

#include <map>

#include "engine/scenario/script.h"

namespace scenario {

// A new command needs an entry here whose name equals the parser table's name to the letter,
// including the second word of names such as "expect log-prefix". With any difference the lookup
// in command_reference misses, and the row falls back to shape words and an empty summary. The
// order and grouping of the entries serve the reader of this list only.
const std::vector<CommandHelp>& command_help() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference and to pointers to its entries, as command_reference does. A null `words`, as for
    // "mark" or "restart", asks for the words of the shape instead. A `|` in `words` is written
    // plainly, since it is escaped when the row is made. A `|` in a summary is not escaped and
    // would split the table cell, so word summaries without one.
    static const std::vector<CommandHelp> help = {
        // Setup and time
        {"fps", "N", "Frames per second of the fixed frame time (1 to 10000); overrides `--fps`."},
        {"seed", "N", "Seeds the random generator."},
        {"scenes", "DIR", "Scene folder for this scenario, relative to its file; before the engine starts."},
        {"static set", "Class.field VALUE", "Sets a class-level value."},
        {"load", "NAME|INDEX", "Loads a scene by name or build index, then runs its first frame."},
        {"frames", "N", "Runs N frames."},
        {"wait", "S", "Runs round(S x fps) frames: real seconds, whatever the time scale."},
        {"wait-game", "S", "Runs frames until S seconds of game time have passed; fails when game time stays "
                           "still for 60 s of real time."},
        {"mark", nullptr, "Journal checks after this see only what came after it."},
        {"allow", "errors", "Errors escaping a callback no longer fail the scenario."},
        {"timescale", "V", "Sets the time scale (0 to 100)."},
        {"preset", "Class.field VALUE", "Every behaviour of the class made from now on gets this value before "
                                        "its awake."},
        {"random next", "V...", "The next random draws answer these values, in order."},
        {"remember", "NAME PATH Class.field[i]", "Keeps a field's value or target; `@NAME` stands for it later."},
        {"say", "TEXT", "A line of the demo's narration."},
        {"watch", "PATH LABEL", "Narrates (and traces) the object's text, or whether it is shown, as it changes."},
        {"restart", nullptr,
         "Starts the application again on the same data folder: class-level values at their initial values, no "
         "scene loaded, the services' once-per-process state undone."},
        {"summary", "[LABEL prefs:KEY|log:TEXT|static:Class.field]...",
         "Narrates one line: scenes visited, each LABEL's value, analytics events sent and escaped errors, since the "
         "start of the run."},
        // Acting
        {"click", "PATH", "Clicks the button in the next frame's input phase; fails unless it can be clicked."},
        {"press", "PATH", "Pointer down on a pointer trigger, in the next frame."},
        {"release", "PATH", "Pointer up on a pointer trigger, in the next frame."},
        {"call", "[PATH] Class.operation [ARG...]", "Calls an operation of the object's first behaviour of that "
                                                    "class, or a class-level operation, at once."},
        {"key", "down|up NAME", "A key goes down or up in the next frame."},
        {"joystick", "NAME H V | NAME release", "Holds the named joystick control at that axis pair from the next "
                                                "frame on, or lets it go."},
        {"joystick-event", "NAME move|end H V", "Raises a move or move-end event as from a joystick of that name."},
        {"set", "PATH Class.field[i] VALUE", "Sets a field (one element with the index; `none` empties a "
                                             "reference)."},
        {"move", "PATH X Y Z", "Sets the world position."},
        {"rotate", "PATH X Y Z", "Sets the world Euler angles."},
        {"activate", "PATH", "Sets the object's active flag."},
        {"deactivate", "PATH", "Clears the object's active flag."},
        {"enable", "PATH Class", "Enables the object's behaviour or component of that class."},
        {"disable", "PATH Class", "Disables the object's behaviour or component of that class."},
        {"spawn", "NAME [PARENT]", "Makes a new empty active object."},
        {"add", "PATH Class", "Adds a behaviour or component with its defaults."},
        {"destroy", "PATH", "Destroys the object at the end of the next frame."},
        {"tag", "PATH TAG", "Sets the object's tag."},
        {"collide", "PATH PATH", "A collision between the two begins now."},
        {"trigger", "PATH PATH", "A trigger contact between the two begins now."},
        {"particle", "PATH PATH", "A particle collision of the system (first) with the other begins now."},
        {"collide-2d", "PATH PATH", "A 2D collision between the two begins now."},
        // Checking
        {"expect active", "PATH true|false", "The object's own active flag."},
        {"expect visible", "PATH true|false", "Whether the object is active in hierarchy."},
        {"expect enabled", "PATH Class true|false", "Whether the behaviour or component is enabled."},
        {"expect exists", "PATH true|false", "Whether the path names an object now."},
        {"expect text", "PATH \"TEXT\"", "The object's Text."},
        {"expect interactable", "PATH true|false", "The object's Button is interactable."},
        {"expect fill", "PATH OP V", "The object's Image fill amount."},
        {"expect field", "PATH Class.field[i] OP VALUE", "A field's value (one element with the index)."},
        {"expect static", "Class.field OP VALUE", "A class-level value."},
        {"expect vector", "PATH Class.field X,Y,Z[,W] [TOL]", "A vector or colour field, within TOL (0.01)."},
        {"expect same", "A B", "Two operands hold the same value or target; an operand is `PATH Class.field[i]`, "
                               "`static Class.field` or `prefs KEY`."},
        {"expect call", "[PATH] Class.operation [ARG...] OP VALUE", "An operation's result."},
        {"expect event", "PATH Class.field \"ARG\" [N]", "Times an event field was raised with that argument."},
        {"expect position", "PATH X Y Z [TOL]", "World position, within TOL (0.01)."},
        {"expect euler", "PATH X Y Z [TOL]", "World Euler angles, modulo 360, within TOL (0.01)."},
        {"expect coord", "PATH x|y|z OP V", "One world coordinate."},
        {"expect velocity", "PATH X Y Z [TOL]", "The physics body's velocity, within TOL (0.01)."},
        {"expect spawned", "PATH OP N", "Live objects that came from copies of the object at PATH."},
        {"expect scene", "NAME|INDEX", "The active scene."},
        {"expect timescale", "OP V", "The time scale."},
        {"expect log", "\"TEXT\" [N]", "Debug-log lines equal to TEXT since the mark: exactly N, or at least one."},
        {"expect log-prefix", "\"TEXT\" [N]", "Debug-log lines starting with TEXT since the mark."},
        {"expect error-log", "\"TEXT\" [N]", "Error-log lines equal to TEXT since the mark."},
        {"expect error-log-prefix", "\"TEXT\" [N]", "Error-log lines starting with TEXT since the mark."},
        {"expect analytics", "\"EVENT\" [N]", "Events the analytics client accepted since the mark."},
        {"expect analytics-prefix", "\"EVENT\" [N]", "Accepted analytics events starting with EVENT."},
        {"expect ad-call", "\"CALL\" [N]", "Calls into the ad SDK since the mark."},
        {"expect ad-call-prefix", "\"CALL\" [N]", "Ad SDK calls starting with CALL."},
        {"expect url", "\"URL\" [N]", "URLs opened since the mark."},
        {"expect url-prefix", "\"URL\" [N]", "Opened URLs starting with URL."},
        {"expect plugin", "\"CALL\" [N]", "Plug-in bridge calls since the mark."},
        {"expect plugin-prefix", "\"CALL\" [N]", "Plug-in bridge calls starting with CALL."},
        {"expect no-log", "\"TEXT\"", "No debug-log line equal to TEXT since the mark."},
        {"expect order", "ITEM...", "These journal entries happened in this order since the mark; an ITEM is "
                                    "`log:`, `error:`, `analytics:`, `ad:`, `url:`, `sound:` or `plugin:` and "
                                    "its text."},
        {"expect sound", "PATH-OR-CLIP [N]", "Plays of a clip, in any way."},
        {"expect play", "PATH [N]", "`play` calls on the object's audio source."},
        {"expect animator", "PATH PARAM VALUE", "An animator parameter (bool, float or integer)."},
        {"expect trigger", "PATH PARAM [N]", "Times an animator trigger was set since the mark."},
        // Platform and services
        {"platform", "android|desktop", "The platform the game believes it runs on."},
        {"package", "ID", "The application's package identifier."},
        {"prefs set", "KEY int|float|string VALUE", "Stores a setting."},
        {"prefs delete", "KEY", "Removes a setting."},
        {"prefs clear", nullptr, "Removes every setting."},
        {"asset remove", "NAME", "For this scenario, the packaged file is missing."},
        {"asset write", "NAME \"TEXT\"", "For this scenario, the packaged file has this content."},
        {"ad ready rewarded", "INDEX yes|no", "Whether a rewarded video is ready for the placement."},
        {"ad event", "HANDLER [ARG]", "The ad SDK event that the ads facade's handler of that name receives."},
        {"ad fail", "on|off", "Ad SDK calls fail."},
        {"push status", "N", "The status the push client's dependency check completes with."},
        {"push token", "TEXT", "The push client receives a token."},
        {"push message", "SENDER tapped|received [KEY=VALUE...]", "The push client receives a message."},
        {"analytics fail", "on|off", "Analytics calls fail."},
        {"url fail", "on|off", "Opening a URL raises an error."},
        {"expect prefs", "KEY OP VALUE | KEY absent", "A stored setting."},
        {"expect quit", nullptr, "The application asked to quit."},
        {"expect banner", "none|INDEX", "The banner the simulated ad SDK shows now."},
        // Looking
        {"print", "PATH [Class.field[i]]", "Shows the value, or the object with its pose and components."},
        {"print-tree", "[PATH]", "Shows the hierarchy below the object, or the whole scene."},
        {"wait-until", "EXPECTATION [Ns]", "Runs frames until the expectation (any `expect` form, the word "
                                           "`expect` optional) holds, checked at once and after each frame; "
                                           "fails after N seconds (default 5) with what was last found."},
    };
    // The list is const and shared by all callers; there is no copy to adjust.
    return help;
}

// Translates a shape token by token and joins the results with single spaces. A leading `?` marks
// an optional token and becomes square brackets: "path op ?num" turns into "PATH OP [V]".
std::string shape_words(const std::string& shape) {
    // Kinds that the parser tells apart may read the same to a person: "count" and "int" both
    // become N. A new kind of token in the parser's shapes needs an entry here, or its raw name
    // shows up in the reference.
    static const std::map<std::string, std::string> names = {
        {"path", "PATH"}, {"member", "Class.field[i]"}, {"dotted", "Class.name"}, {"class", "Class"},
        {"bool", "true|false"}, {"num", "V"}, {"count", "N"}, {"int", "N"}, {"op", "OP"}, {"vec", "X,Y,Z[,W]"},
        {"word", "WORD"}, {"...", "..."}, {"+", "WORD..."},
    };
    std::string out;
    for (const std::string& tok : split_words(shape)) {
        bool optional = tok[0] == '?';
        // The `?` has to go before the lookup, because the keys are bare kinds: "?num" is found as
        // "num", and the brackets are put round the translated word afterwards.
        std::string kind = optional ? tok.substr(1) : tok;
        auto it = names.find(kind);
        // A token without an entry stands for itself, so a literal word in a shape comes out
        // unchanged and needs no line in the map.
        std::string w = it == names.end() ? kind : it->second;
        // The space goes before each word but the first, so the result has none at either end, and
        // a shape without tokens gives an empty string. command_reference tests for that
        // emptiness.
        out += (out.empty() ? "" : " ") + (optional ? "[" + w + "]" : w);
    }
    return out;
}

// Walks the parser's table and looks up the help for each form, not the other way round. A form
// without help therefore still gets a row, while a help entry that matches no form does not appear
// at all. Two forms of one name would get a row each, both with the same summary.
std::string command_reference() {
    std::map<std::string, const CommandHelp*> by_name;
    // The map holds pointers into the static list, which outlives it. Should a name be entered
    // twice in the help, the later entry wins.
    for (const CommandHelp& h : command_help()) by_name[h.name] = &h;
    // The blank line before the table and the dashes row straight after its heading are needed for
    // Markdown to see a table; the rows must follow without a gap.
    std::string out =
        "# Scenario commands\n\n"
        "Generated by `roboshift commands` from the parser's own table; docs/scenarios.md explains the\n"
        "language. One command a line; PATH, OP and values are written as docs/scenarios.md says.\n\n"
        "| Command | What it does |\n|---|---|\n";
    for (const CommandForm& f : command_table()) {
        auto it = by_name.find(f.name);
        // Null when the help has no such name; both uses of `h` below allow for that.
        const CommandHelp* h = it == by_name.end() ? nullptr : it->second;
        // The hand-written words win whenever the pointer is not null. An empty string would count
        // as given too and leave the bare command name, so use null to get the shape's words.
        std::string words = h && h->words ? h->words : shape_words(f.shape);
        // The space is added only when words follow; otherwise a command such as "mark" could end
        // in a blank inside its code span.
        std::string line = f.name + (words.empty() ? "" : " " + words);
        std::string escaped;
        // In a Markdown table a bar ends the cell even inside backquotes, so each one gets a
        // backslash: "platform android|desktop" becomes "platform android\|desktop". Both branches
        // make a std::string because the conditional needs one common type.
        for (char c : line) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
        // The first cell is the command in backquotes, the second its summary. For "seed" the row
        // reads "| `seed N` | Seeds the random generator. |".
        out += "| `" + escaped + "` | " + (h ? h->summary : "") + " |\n";
    }
    return out;
}

}  // namespace scenario

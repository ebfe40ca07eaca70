// What the parser accepts and how it reports a line it cannot understand.
#include <fstream>
#include <sstream>

#include "engine/core/reflect.h"
#include "engine/core/text.h"
#include "tests/scenario/support.h"

namespace {

using scenario_test::Case;

TEST(ScenarioParse, ReportsTheLineAndTheWordNotUnderstood) {
    const Case cases[] = {
        {"unknown command", "mark\nfrobnicate now", 2, "\"frobnicate\" not understood: no such command"},
        {"unknown expect", "expect txt Title \"x\"", 1, "\"txt\" not understood: expect takes one of"},
        {"expect alone", "expect", 1, "expect takes one of"},
        {"bad bool", "expect active Probe yes", 1, "\"yes\" not understood: expected true or false"},
        {"missing word", "expect active Probe", 1, "the line ends early: expect active needs true or false here"},
        {"extra word", "mark now", 1, "\"now\" not understood: too many words: mark takes 0 words"},
        {"open quote", "expect text Title \"Welcome", 1, "the double quotes are not closed"},
        {"bad escape", "expect text Title \"a\\nb\"", 1, "only \\\" and \\\\ may follow a backslash"},
        {"field step without a field", "expect exists Probe:Probe true", 1, "expected :Class.field"},
        {"bad tag index", "expect exists #player[x] true", 1, "expected [i]"},
        {"bad member", "expect field Probe count == 1", 1, "\"count\" not understood: expected Class.field"},
        {"bad operator", "expect field Probe Probe.count =~ 1", 1, "\"=~\" not understood: expected one of =="},
        {"negative frames", "frames -1", 1, "\"-1\" not understood"},
        {"negative wait", "wait -2", 1, "expected seconds, 0 or more"},
        {"fps zero", "fps 0", 1, "frames per second"},
        {"short vector", "expect vector Probe Probe.offset 1,2", 1, "3 or 4 numbers"},
        {"call without operation", "call Probe", 1, "expected Class.operation after the path"},
        {"call with a path and no op", "call Probe count", 1, "\"count\" not understood: expected Class.operation"},
        {"expect call without operator", "expect call Probe Probe.Sum 1 2", 1, "expected one of =="},
        {"order item", "expect order log:a sneeze:b", 1, "\"sneeze:b\" not understood: expected KIND:TEXT"},
        {"prefs type", "prefs set k number 3", 1, "expected one of int,float,string"},
        {"push data", "push message s tapped link", 1, "\"link\" not understood: expected KEY=VALUE"},
        {"joystick", "joystick stick left", 1, "expected H V or release"},
        {"remember name", "remember a-b Probe Probe.count", 1, "expected a name"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

TEST(ScenarioParse, CommentsQuotesAndTagPaths) {
    // A `#` word starts a comment at the start of a line or standing alone; `#TAG` is a path.
    scenario_test::check({"comments", R"(# a comment
load Runner   # trailing comment
  # indented comment
expect exists #player true
expect text Title "Welcome"
set Probe Probe.label "say \"hi\" \\ bye"
expect field Probe Probe.label == "say \"hi\" \\ bye"
)"});
}

TEST(ScenarioParse, ABadLineRunsNothing) {
    const engine::StaticFieldInfo* total = engine::Registry::get().find_static("Probe.total");
    ASSERT_NE(total, nullptr);
    total->set(engine::Value(int32_t{3}));
    // The first line would set the value (and a run would reset it first): neither happens.
    scenario::Outcome r = scenario_test::run("static set Probe.total 7\nexpect static Probe.total == 7\nbogus");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(total->get(), engine::Value(int32_t{3}));
    total->set(total->initial);
}

TEST(ScenarioParse, TheSharedExamplesParse) {
    for (const char* name : {"pause-and-progress.scn", "robot-to-car.scn"}) {
        std::string path = std::string(RS_SOURCE_DIR) + "/../shared/examples/" + name;
        std::ifstream in(path);
        if (!in) continue;  // the shared folder lies beside the checkout only on a developer's machine
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(scenario::check_syntax(s.str()), "") << name;
    }
}

// Words quoted back in a failure keep their control bytes from the terminal: an escape sequence
// in a scenario cannot clear the screen or recolour the report, and the message stays one line.
TEST(ScenarioParse, ControlBytesAreShownEscapedInMessages) {
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"a word that does not parse", "fps \"6\x1b[2J0\""},
        {"a failure at run time", "load \"No\x1b]0;title\x07\nScene\""},
        {"a line end inside a word", "expect quit \"a\rb\""},
    };
    for (const auto& c : cases) {
        scenario::Outcome r = scenario_test::run(c.script);
        EXPECT_FALSE(r.passed) << c.what;
        for (char ch : r.message) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find("\\x"), std::string::npos) << c.what << ": " << r.message;
    }
    EXPECT_EQ(engine::printable("a\tb\x7f\xc3\xa9"), "a\\x09b\\x7F\xc3\xa9");
}

}  // namespace

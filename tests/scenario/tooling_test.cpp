// The play-tester's tools: reports of odd input, outputs checked before a run, limits, repeats,
// workers that end with their parent, `wait-until`, `print`, names suggested for slips, the
// command reference, and the command line around them.
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "engine/scenario/reference.h"
#include "engine/scenario/script.h"
#include "engine/scenario/suggest.h"
#include "tests/scenario/support.h"

namespace fs = std::filesystem;

namespace {

// A private folder under the temporary directory the environment names, removed afterwards.
class Tooling : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rs-tooling-XXXXXX").string();
        // mkdtemp fills in the X characters in place and gives the folder to this user alone;
        // `dir_` takes the finished name.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        // Names may contain folders, such as "missions/ok.scn", so the parents are made first.
        fs::create_directories(p.parent_path());
        // Binary mode keeps bytes as given, which matters for texts that are deliberately not
        // UTF-8.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string read(const fs::path& p) const {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    int suite(const std::vector<std::string>& files, scenario::SuiteOptions so, std::string& out, std::string& err) {
        // Starts from the test options and carries over only three settings of `so.run`: the data
        // folder and the two limits. Anything else a test sets inside `so.run` is lost here, while
        // jobs, repeat and the output files are kept.
        scenario::Options base = scenario_test::test_options();
        base.data_dir = so.run.data_dir;
        base.max_frames = so.run.max_frames;
        base.max_seconds = so.run.max_seconds;
        so.run = base;
        std::ostringstream o, e;
        int code = scenario::run_suite(files, so, o, e);
        out = o.str();
        err = e.str();
        return code;
    }
    fs::path dir_;
};

// Whether the bytes are UTF-8, as iconv (not the code under test) sees it.
bool is_utf8(const std::string& s) {
    // Converting from UTF-8 to UTF-8 changes nothing in valid text, so the call serves purely as a
    // check.
    iconv_t cd = ::iconv_open("UTF-8", "UTF-8");
    std::string copy = s;
    // Far more room than the text needs, so the conversion cannot stop for want of space and be
    // taken for bad input.
    std::string out(s.size() * 4 + 4, '\0');
    char* in = copy.data();
    size_t in_left = copy.size();
    char* o = out.data();
    size_t out_left = out.size();
    size_t r = ::iconv(cd, &in, &in_left, &o, &out_left);
    ::iconv_close(cd);
    // iconv answers -1 for an invalid sequence and for one cut off at the end; the remaining count
    // confirms that the input was read to its last byte.
    return r != static_cast<size_t>(-1) && in_left == 0;
}

TEST(ValidUtf8, ReplacesWhatIsNotUtf8AndKeepsWhatIs) {
    // The replacement character U+FFFD in UTF-8. Broken input is replaced byte by byte: a
    // surrogate of three bytes becomes three of these, and a cut sequence of two bytes becomes
    // two.
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string in, out, xml_out;
    } cases[] = {
        {"plain text", "abc", "abc", "abc"},
        {"two-, three- and four-byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a lone continuation byte", "a\x80z", "a" + R + "z", "a" + R + "z"},
        {"a cut sequence at the end", "a\xE2\x82", "a" + R + R, "a" + R + R},
        {"an overlong slash", "\xC0\xAF", R + R, R + R},
        {"an overlong three-byte form", "\xE0\x80\xAF", R + R + R, R + R + R},
        {"a surrogate", "\xED\xA0\x80", R + R + R, R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, R + R + R + R},
        {"Latin-1 bytes", "caf\xE9!", "caf" + R + "!", "caf" + R + "!"},
        {"control bytes only matter to XML", std::string("a\x01\x1B\tb\n", 6), std::string("a\x01\x1B\tb\n", 6),
         "a" + R + R + "\tb\n"},
        {"U+FFFE only matters to XML", "\xEF\xBF\xBE", "\xEF\xBF\xBE", R},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scenario::valid_utf8(c.in), c.out) << c.what;
        // The second argument asks for text that XML 1.0 also allows. Control bytes are then
        // replaced, except tab and newline here, and U+FFFE becomes one replacement character
        // although it is valid UTF-8 of three bytes.
        EXPECT_EQ(scenario::valid_utf8(c.in, true), c.xml_out) << c.what;
        // A second opinion from iconv, so an error shared by the function and the expected values
        // in the table would still show.
        EXPECT_TRUE(is_utf8(scenario::valid_utf8(c.in))) << c.what;
    }
}

TEST_F(Tooling, JUnitReportOfOddInputIsValidXml) {
    scenario::SuiteOptions so;
    so.junit_file = (dir_ / "report.xml").string();
    so.trace_file = (dir_ / "trace.jsonl").string();
    std::string out, err;
    auto ok = file("missions/ok.scn", "load Runner\nprint Canvas/Title Text.text\n");
    // A file name and a failing text that are not UTF-8, with markup and control bytes.
    auto odd = file("odd\xff<&>\".scn", "load Runner\nexpect text Canvas/Title \"caf\xe9 \x01<b>&\"\n");
    // A comment is not a command, so this scenario fails although it has nothing to run.
    auto empty = file("missions/empty.scn", "# nothing but a comment\n");
    // One passes, and the odd and the empty one fail, so the status is 1 and the report below
    // counts 3 tests and 2 failures.
    EXPECT_EQ(suite({ok, odd, empty}, so, out, err), 1) << out << err;
    std::string xml = read(so.junit_file);
    // Checked before parsing, so a wrong byte is told apart from wrong markup.
    ASSERT_TRUE(is_utf8(xml)) << xml;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str(), xml.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr() << "\n" << xml;
    auto* root = doc.FirstChildElement("testsuites");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Attribute("tests"), "3");
    EXPECT_STREQ(root->Attribute("failures"), "2");
    // Times are written with exactly three decimals and a point, which also rules out forms such
    // as 1e-05.
    std::regex decimal("[0-9]+\\.[0-9]{3}");
    std::map<std::string, const tinyxml2::XMLElement*> cases;
    // Walks every suite, since scenarios from different folders may be put in different ones, and
    // gathers the cases by name for the checks below.
    for (auto* s = root->FirstChildElement("testsuite"); s; s = s->NextSiblingElement("testsuite")) {
        EXPECT_TRUE(std::regex_match(std::string(s->Attribute("time")), decimal)) << s->Attribute("time");
        for (auto* tc = s->FirstChildElement("testcase"); tc; tc = tc->NextSiblingElement("testcase")) {
            EXPECT_STREQ(tc->Attribute("classname"), s->Attribute("name"));
            EXPECT_TRUE(std::regex_match(std::string(tc->Attribute("time")), decimal)) << tc->Attribute("time");
            // The elements belong to `doc`, which must outlive this map.
            cases[tc->Attribute("name")] = tc;
        }
    }
    // The map would merge two cases of one name, so a size of 3 also shows that the names are
    // distinct.
    ASSERT_EQ(cases.size(), 3u) << xml;
    // The class name is the scenario's folder, dotted.
    std::string folder = dir_.relative_path().string();
    // relative_path has dropped the leading slash, so a folder /tmp/x becomes "tmp.x", and ok.scn
    // inside it has the class name "tmp.x.missions".
    std::replace(folder.begin(), folder.end(), '/', '.');
    EXPECT_EQ(std::string(cases["ok.scn"]->Attribute("classname")), folder + ".missions");
    EXPECT_EQ(std::string(cases["ok.scn"]->Attribute("file")), ok);
    EXPECT_EQ(cases["ok.scn"]->FirstChildElement("failure"), nullptr);
    // What `print` wrote is part of the captured output, also for a scenario that passed.
    EXPECT_NE(std::string(cases["ok.scn"]->FirstChildElement("system-out")->GetText()).find(
                  "Canvas/Title Text.text = \"Welcome\""),
              std::string::npos);
    const std::string R = "\xEF\xBF\xBD";
    // The byte 0xff of the file name has become the replacement character, while the markup
    // characters come back unchanged from the parser.
    auto* odd_case = cases["odd" + R + "<&>\".scn"];
    ASSERT_NE(odd_case, nullptr) << xml;
    EXPECT_EQ(odd_case->IntAttribute("line"), 2);
    auto* failure = odd_case->FirstChildElement("failure");
    ASSERT_NE(failure, nullptr);
    EXPECT_STREQ(failure->Attribute("type"), "expectation");
    // The runner writes a control byte of a message as an escape; the report replaces bytes that are
    // not UTF-8.
    EXPECT_EQ(std::string(failure->Attribute("message")),
              "Canvas/Title's text: expected \"caf" + R + " \\x01<b>&\", found \"Welcome\"");
    // Captured output: the journal's last lines.
    EXPECT_NE(std::string(odd_case->FirstChildElement("system-out")->GetText()).find("scene: Runner"), std::string::npos);
    // Failures are sorted by type: a scenario that cannot be understood is "syntax", a check that
    // did not hold is "expectation".
    EXPECT_STREQ(cases["empty.scn"]->FirstChildElement("failure")->Attribute("type"), "syntax");
    EXPECT_STREQ(cases["empty.scn"]->FirstChildElement("failure")->Attribute("message"), "the scenario has no commands");

    // The trace of the same run: every line is JSON, the odd name included.
    std::istringstream lines(read(so.trace_file));
    size_t n = 0;
    for (std::string l; std::getline(lines, l); ++n) EXPECT_NO_THROW(nlohmann::json::parse(l)) << l;
    // The two scenarios that load a scene give at least one line each; the empty one is not
    // counted on.
    EXPECT_GE(n, 2u);
}

TEST_F(Tooling, OutputsAreCheckedBeforeAnythingRuns) {
    auto a = file("a.scn", "load Runner\n");
    // Kept for comparison, since an output opened for writing too early would have emptied the
    // scenario.
    const std::string before = read(a);
    struct Case {
        const char* what;
        std::string trace, junit, message;
    } cases[] = {
        {"the trace is a scenario", a, "", "--trace " + a + " is also a scenario of this run; nothing was run"},
        {"the report is a scenario, named another way", "", (dir_ / "." / "a.scn").string(), "is also a scenario"},
        {"both name one file", (dir_ / "o.txt").string(), (dir_ / "o.txt").string(), "name the same file"},
        {"the trace's folder is missing", (dir_ / "no" / "t.jsonl").string(), "", "cannot write --trace"},
        {"the report is a folder", "", dir_.string(), "cannot write --junit"},
    };
    // Each case must end with status 2, no report, an untouched scenario and no new file. Paths
    // are compared by the file they name, not by spelling: "./a.scn" inside the folder is still
    // a.scn.
    for (const Case& c : cases) {
        scenario::SuiteOptions so;
        so.trace_file = c.trace;
        so.junit_file = c.junit;
        std::string out, err;
        EXPECT_EQ(suite({a}, so, out, err), 2) << c.what;
        EXPECT_EQ(out, "") << c.what;  // nothing ran
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(read(a), before) << c.what;
        // Even the pair of outputs that could have been written leaves nothing behind once it is
        // refused.
        EXPECT_FALSE(fs::exists(dir_ / "o.txt")) << c.what;
    }
}

TEST_F(Tooling, AFullDiskFailsTheRun) {
    auto a = file("a.scn", "load Runner\n");
    // The device /dev/full opens normally and refuses every write, so the checks made before the
    // run cannot find the problem. It shows only when the output is written.
    for (bool junit : {false, true}) {
        scenario::SuiteOptions so;
        (junit ? so.junit_file : so.trace_file) = "/dev/full";
        std::string out, err;
        // The scenario itself passes; the lost output alone turns the status into 2.
        EXPECT_EQ(suite({a}, so, out, err), 2) << junit;
        EXPECT_NE(err.find(junit ? "cannot write --junit /dev/full" : "cannot write --trace /dev/full"), std::string::npos)
            << err;
    }
}

TEST_F(Tooling, LimitsOfFramesAndRealTime) {
    scenario::Options o = scenario_test::test_options();
    o.max_frames = 100;
    scenario::Outcome r = scenario::run_text("t.scn", "load Runner\nframes 50\nwait-until field Probe Probe.count == 99 60s\n", o);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.kind, "limit");
    EXPECT_EQ(r.message, "the scenario reached its limit of 100 frames (--max-frames)");
    // Zero lifts the limit of frames, which leaves the real-time limit as the one that can end the
    // second scenario.
    o.max_frames = 0;
    o.max_seconds = 0.05;
    auto started = std::chrono::steady_clock::now();
    r = scenario::run_text("t.scn", "load Runner\nframes 2147483647\n", o);
    // Generous compared with the limit of 0.05 s, so a slow machine does not fail the test, while
    // running all the frames would take far longer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.kind, "limit");
    EXPECT_NE(r.message.find("ran longer than its limit of 0.05 s of real time (--timeout)"), std::string::npos) << r.message;
}

TEST_F(Tooling, RepeatReportsTheRunThatFailed) {
    // Runs share the data folder, so the flag stored by the first run fails the later ones.
    auto flaky = file("flaky.scn", "expect prefs seen absent\nprefs set seen int 1\n");
    auto steady = file("steady.scn", "load Runner\n");
    scenario::SuiteOptions so;
    so.repeat = 3;
    // Naming a data folder is what lets the stored value last from one run to the next.
    so.run.data_dir = (dir_ / "data").string();
    std::string out, err;
    EXPECT_EQ(suite({steady, flaky}, so, out, err), 1) << err;
    EXPECT_EQ(out, "PASS " + steady + "\nFAIL " + flaky +
                       ":1: prefs seen: expected absent, found 1 (failed in 2 of 3 runs, first in run 2)\n"
                       "1 passed, 1 failed\n");
}

TEST_F(Tooling, FailFastStartsNothingAfterAFailure) {
    // The failure comes at once, the scenarios after it take a while: with two workers at most
    // one of them can have started.
    auto a = file("a.scn", "mark\n");
    auto b = file("b.scn", "expect static Probe.total == 7\n");
    auto c = file("c.scn", "load Runner\nframes 300\n");
    // Run with one process and with two workers, as the promise differs: alone, nothing after b
    // may start, while a second worker may already be busy with one of the c files.
    for (int jobs : {1, 2}) {
        scenario::SuiteOptions so;
        so.fail_fast = true;
        so.jobs = jobs;
        std::string out, err;
        EXPECT_EQ(suite({a, b, c, c, c, c}, so, out, err), 1);
        // With two workers the scenario beside the failing one may already run; none after it.
        EXPECT_NE(out.find("PASS " + a + "\nFAIL " + b + ":1:"), std::string::npos) << out;
        // Files that never started are still mentioned in the report.
        EXPECT_NE(out.find("not run\n"), std::string::npos) << out;
        // The number of passes is left open, because the scenario beside the failing one may or
        // may not have been counted.
        EXPECT_TRUE(out.ends_with(" passed, 1 failed\n")) << out;
    }
}

TEST_F(Tooling, AFifoIsNotWaitedFor) {
    std::string fifo = (dir_ / "pipe.scn").string();
    // Opening a FIFO for reading blocks until somebody writes to it, and nobody does here. The
    // runner has to look at the kind of file before it opens it, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    scenario::Outcome r = scenario::run_file(fifo, scenario_test::test_options());
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.message, "cannot read the file: not a regular file");
}

TEST(WaitUntil, WaitsForTheConditionAndFailsAtItsTimeout) {
    using scenario_test::Case;
    // The last word is the timeout when it is a duration, so "0 1s" keeps 0 as the count and "3s"
    // alone leaves no expectation. The failing wait of 0.5 s is 30 frames at 60 a second, and the
    // load had already run one update, hence "found 31".
    for (const Case& c : {
             // Checking for exactly 10 after waiting for at least 10 shows that no frame runs once
             // the condition holds.
             Case("holds after frames; stops at once",
                  "load Runner\nwait-until field Probe Probe.updates >= 10 5s\nexpect field Probe Probe.updates == 10\n"),
             Case("the word expect may be written",
                  "load Runner\nwait-until expect field Probe Probe.updates >= 3\nexpect field Probe Probe.updates == 3\n"),
             Case("already true: no frame runs",
                  "load Runner\nwait-until text Canvas/Title \"Welcome\" 0s\nexpect field Probe Probe.updates == 1\n"),
             Case("a journal check with a count keeps its count", "load Runner\nwait-until log \"nothing\" 0 1s\n"),
             Case("fails with what was last found", "load Runner\nwait-until field Probe Probe.updates == -1 0.5s\n", 2,
                  "wait-until field Probe Probe.updates == -1: not within 0.5 s; last: Probe's Probe.updates: expected -1, found 31"),
             Case("not an expectation", "wait-until frames 3\n", 1, "\"frames\" not understood: expect takes one of: active,"),
             Case("no expectation", "wait-until 3s\n", 1, "wait-until needs an expectation"),
             Case("a wrong expectation fails the parse", "wait-until text Canvas\n", 1, "expect text needs"),
             Case("a command that is no expectation", "wait-until expect bogus 3s\n", 1, "\"bogus\" not understood: expect takes"),
         })
        scenario_test::check(c);
}

TEST(Print, ShowsValuesObjectsAndTheTree) {
    scenario::Outcome r = scenario_test::run(
        "load Runner\nprint Canvas/Title Text.text\nprint Hero Transform.rotation\nprint Canvas/Bar\n"
        "print-tree Hero\nprint Probe Probe.numbers[1]\n");
    // Stops here on a failure, as the output would then be incomplete and the comparison would
    // only hide the message.
    ASSERT_TRUE(r.passed) << r.message;
    // Compared as a whole, so spacing and order count too. Children are indented by two spaces, a
    // tag follows the name, and classes come after a colon. Array indexes start at 0, so
    // numbers[1] is the second element.
    EXPECT_EQ(r.output,
              "Canvas/Title Text.text = \"Welcome\"\n"
              "Hero Transform.rotation = 0,90,0\n"
              "Canvas/Bar: Bar: Image\n"
              "  position=0,0,0 rotation=0,0,0 scale=1,1,1\n"
              "  Image sprite=none color=1,0,0,0.5 fill_amount=0.25\n"
              "Hero #player: Animator\n"
              "  Hand\n"
              "  Foot #limb\n"
              "Probe Probe.numbers[1] = 2\n");
    // An object that does not exist fails the scenario at the print, instead of printing nothing.
    r = scenario_test::run("load Runner\nprint Nobody\n");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.line, 2);
}

TEST(Names, SlipsGetTheNearestKnownNames) {
    using scenario_test::Case;
    // A near name is suggested with its right spelling, and a difference in case counts as a slip:
    // greet leads to Greet. When nothing is near, the known fields are listed instead.
    for (const Case& c : {
             Case("a field", "load Runner\nexpect field Probe Probe.cuont == 1\n", 2,
                  "Probe has no field \"cuont\"; did you mean \"count\"?"),
             Case("a class", "load Runner\nexpect field Probe Prob.count == 1\n", 2,
                  "unknown class \"Prob\"; did you mean \"Probe\""),
             Case("an operation", "load Runner\ncall Probe Probe.greet\n", 2, "has no operation \"greet\"; did you mean \"Greet\"?"),
             Case("a class-level value", "expect static Probe.totl == 0\n", 1,
                  "Probe has no class-level value \"totl\"; did you mean \"total\"?"),
             Case("nothing near: the fields are listed", "load Runner\nexpect field Hero Transform.zzzzzz == 1\n", 2,
                  "; its fields: enabled, position, rotation, local_position, local_rotation, scale"),
         })
        scenario_test::check(c);
    // The answer begins with "; " and is empty when nothing is near, so it can be appended to a
    // message without a check.
    EXPECT_EQ(scenario::did_you_mean("rnu", {"run", "demo", "prefs"}), "; did you mean \"run\"?");
    EXPECT_EQ(scenario::did_you_mean("xyz", {"run", "demo"}), "");
    // The first three are one change away from "text", counting a change of case, and are offered
    // together. The name "tint" needs two and is left out.
    EXPECT_EQ(scenario::nearest_names("text", {"Text", "next", "texts", "tint"}),
              (std::vector<std::string>{"Text", "next", "texts"}));
}

TEST(TransformFields, ReadAndWriteThePose) {
    using scenario_test::Case;
    // Hero is turned 90 degrees about y, which takes Hand's local 1,0,0 to 0,0,-1 in the world.
    // With Hero at 1,2,3 and a scale of 2 the offset doubles to 0,0,-2, so Hand is at 1,2,1. Its
    // own turn of 45 adds to Hero's 90 and gives 135.
    for (const Case& c : {
             Case("world and local", "load Runner\nexpect field Hero Transform.rotation == 0,90,0\n"
                                     "expect field Hero/Hand Transform.local_position == 1,0,0\n"
                                     "expect vector Hero/Hand Transform.position 0,0,-1\n"
                                     "expect field Hero/Hand Transform.local_rotation == 0,0,0\n"),
             Case("set moves the object", "load Runner\nset Hero Transform.position 1,2,3\nexpect position Hero 1 2 3\n"
                                          "set Hero Transform.scale 2,2,2\nexpect vector Hero/Hand Transform.position 1,2,1\n"
                                          "set Hero/Hand Transform.local_rotation 0,45,0\nexpect euler Hero/Hand 0 135 0\n"),
         })
        scenario_test::check(c);
}

TEST(CommandReference, CoversTheTableAndDocsKeepItsCopy) {
    std::set<std::string> table, help;
    for (const auto& f : scenario::command_table()) table.insert(f.name);
    for (const auto& h : scenario::command_help()) help.insert(h.name);
    // Both directions are checked, so a command added without help and help left behind by a
    // removed command each name themselves.
    for (const auto& t : table) EXPECT_TRUE(help.count(t)) << "no help for the command " << t;
    for (const auto& h : help) EXPECT_TRUE(table.count(h)) << "help for a command that does not exist: " << h;
    std::ifstream f(std::string(RS_SOURCE_DIR) + "/docs/commands.md", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    // A plain true-or-false check keeps both full texts out of the failure message, which gives
    // the command that renews the file instead.
    EXPECT_TRUE(s.str() == scenario::command_reference())
        << "docs/commands.md is stale: run `build/default/roboshift commands > docs/commands.md`";
}

// The program itself.
class Cli : public Tooling {
protected:
    void SetUp() override {
        // The base folder has to exist first, because commands run inside it.
        Tooling::SetUp();
        exe_ = (fs::path(RS_BINARY_DIR) / "roboshift").string();
        // Unlike the suite tests, which skip, a missing program is a failure here.
        ASSERT_TRUE(fs::exists(exe_)) << "roboshift is not built";
        scenes_ = " --scenes " + std::string(RS_TEST_DATA) + "/scenes ";
    }
    // Runs `roboshift ARGS` with TMPDIR in the private folder; standard output and error apart.
    int roboshift(const std::string& args, std::string& out, std::string& err, const std::string& env = "") {
        // The command runs inside the private folder, so arguments and messages can use short
        // names such as s.scn. The words of `env` come before the program: they may be assignments
        // or a whole wrapping command, because env(1) runs the first word that is not an
        // assignment.
        std::string cmd = "cd " + dir_.string() + " && env TMPDIR=" + (dir_ / "tmp").string() + " " + env + " " + exe_ +
                          " " + args + " >" + (dir_ / "out.txt").string() + " 2>" + (dir_ / "err.txt").string();
        // The program is told to use this as its temporary folder, so it must exist before the
        // command starts.
        fs::create_directories(dir_ / "tmp");
        int status = std::system(cmd.c_str());
        out = read(dir_ / "out.txt");
        err = read(dir_ / "err.txt");
        // An end by a signal gives -1, so it cannot be mistaken for one of the program's own
        // statuses.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string exe_, scenes_;
};

TEST_F(Cli, NamesWhatWasWrong) {
    struct Case {
        std::string args;
        int status;
        std::string out, err;  // parts of each
    } cases[] = {
        {"", 2, "Usage: roboshift [OPTIONS] SUBCOMMAND", ""},
        {"--version", 0, "roboshift 0.1.0 (heap: ", ""},
        {"frob", 2, "", "roboshift: unknown command \"frob\""},
        {"rnu x.scn", 2, "", "unknown command \"rnu\"; did you mean \"run\"?"},
        {"scenes chek", 2, "", "roboshift scenes: unknown command \"chek\"; did you mean \"check\"?"},
        {"run --jbos 2 x.scn", 2, "", "roboshift run: unknown option \"--jbos\"; did you mean \"--jobs\"?"},
        {"prefs list --fps 30", 2, "", "unknown option \"--fps\""},
        // Before the subcommand: an option's value is not a command name, a wrong option is named.
        {"prefs --data d list", 0, "", ""},
        {"prefs --fps 30 list", 2, "", "roboshift prefs: unknown option \"--fps\"\n"},
        {"prefs --dat d list", 2, "", "unknown option \"--dat\"; did you mean \"--data\"?"},
        {"--verison", 2, "", "roboshift: unknown option \"--verison\"; did you mean \"--version\"?"},
        {"scenes check --trace t.jsonl", 2, "", "unknown option \"--trace\""},
        {"run --seed -1 x.scn", 2, "", "--seed: expected a whole number from 0 to 18446744073709551615, got -1"},
        {"run --seed=-1 x.scn", 2, "", "got -1"},
        {"run --seed 18446744073709551616 x.scn", 2, "", "got 18446744073709551616"},
        {"run --help", 0, "--timeout S=600", ""},
        {"run --help", 0, "SCENARIO FILE|DIR", ""},
        {"classes Transfrm", 1, "", "unknown class \"Transfrm\"; did you mean \"Transform\"?"},
        {"classes Transform", 0, "  field local_rotation: 3-vector", ""},
    };
    // An empty expected part is found in any text, so a case that leaves `out` or `err` blank
    // makes no claim about that stream. Both are compared as parts, not as the whole output.
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(roboshift(c.args, out, err), c.status) << c.args << "\n" << out << err;
        EXPECT_NE(out.find(c.out), std::string::npos) << c.args << ": " << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << c.args << ": " << err;
    }
    std::string out, err;
    file("s.scn", "load DemoMenu\n");
    // The largest 64-bit number without sign is accepted as a seed; the table above shows that one
    // more is refused, as is -1.
    EXPECT_EQ(roboshift("run --seed 18446744073709551615" + scenes_ + "s.scn", out, err), 0) << out << err;
}

TEST_F(Cli, RunTakesFoldersAndFilters) {
    // The files are made in an order other than the one expected, so a report that follows
    // creation would not match. The folder is searched to its full depth, and notes.txt is passed
    // over for its ending.
    file("suite/b/two.scn", "load DemoMenu\n");
    file("suite/a/one.scn", "load DemoMenu\n");
    file("suite/a/notes.txt", "not a scenario\n");
    file("suite/three.scn", "load DemoMenu\n");
    std::string out, err;
    EXPECT_EQ(roboshift("run" + scenes_ + "suite", out, err), 0) << err;
    EXPECT_EQ(out, "PASS suite/a/one.scn\nPASS suite/b/two.scn\nPASS suite/three.scn\n3 passed, 0 failed\n");
    // The filter is tried on the path, not only on the file name: "/b/" matches a folder.
    EXPECT_EQ(roboshift("run --filter /b/" + scenes_ + "suite", out, err), 0) << err;
    EXPECT_EQ(out, "PASS suite/b/two.scn\n1 passed, 0 failed\n");
    // A filter that leaves nothing is an error, as a run of no scenarios would otherwise look like
    // a success.
    EXPECT_EQ(roboshift("run --filter nothing" + scenes_ + "suite", out, err), 2);
    EXPECT_NE(err.find("no scenario file matches --filter nothing"), std::string::npos) << err;
    ASSERT_EQ(::mkfifo((dir_ / "pipe.scn").c_str(), 0600), 0);
    // Named directly, the FIFO is refused with status 2 before it is opened, so the program does
    // not wait for a writer.
    EXPECT_EQ(roboshift("run pipe.scn", out, err), 2);
    EXPECT_NE(err.find("pipe.scn: not a regular file"), std::string::npos) << err;
    // The slice a CI job or batch array task is given, when --shard is not.
    EXPECT_EQ(roboshift("run" + scenes_ + "suite", out, err, "CI_NODE_INDEX=2 CI_NODE_TOTAL=2"), 0) << err;
    EXPECT_EQ(out, "PASS suite/b/two.scn\n1 passed, 0 failed\n");
    // The array variables are read as counting from 0, so task 0 of 2 is the first slice and gets
    // the first and third files.
    EXPECT_EQ(roboshift("run" + scenes_ + "suite", out, err, "SLURM_ARRAY_TASK_ID=0 SLURM_ARRAY_TASK_COUNT=2"), 0) << err;
    EXPECT_EQ(out, "PASS suite/a/one.scn\nPASS suite/three.scn\n2 passed, 0 failed\n");
    // With two tasks counted from 0 the valid numbers are 0 and 1, so 2 is refused instead of
    // running an empty slice.
    EXPECT_EQ(roboshift("run" + scenes_ + "suite", out, err, "SLURM_ARRAY_TASK_ID=2 SLURM_ARRAY_TASK_COUNT=2"), 2);
    EXPECT_NE(err.find("SLURM_ARRAY_TASK_ID=2 is outside"), std::string::npos) << err;
}

TEST_F(Cli, WritingFailuresAreReported) {
    file("s.scn", "load DemoMenu\n");
    std::string out, err;
    // Standard output on a full disk.
    int status = std::system(("cd " + dir_.string() + " && " + exe_ + " run" + scenes_ + "s.scn >/dev/full 2>err.txt").c_str());
    // The scenario passes, yet a report that could not be written must not end in status 0, or a
    // calling script would take the run as told.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(read(dir_ / "err.txt").find("cannot write the report"), std::string::npos) << read(dir_ / "err.txt");
    EXPECT_EQ(roboshift("run --trace /dev/full" + scenes_ + "s.scn", out, err), 2);
    EXPECT_NE(err.find("cannot write --trace /dev/full"), std::string::npos) << err;
    EXPECT_EQ(roboshift("run --trace s.scn" + scenes_ + "s.scn", out, err), 2);
    // The scenario still holds its text, so the clash was found before the trace was opened for
    // writing.
    EXPECT_EQ(read(dir_ / "s.scn"), "load DemoMenu\n");
    EXPECT_EQ(roboshift("run --trace nowhere/t.jsonl" + scenes_ + "s.scn", out, err), 2);
    // No report at all shows that the missing folder stopped the run before its first scenario.
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("cannot write --trace nowhere/t.jsonl"), std::string::npos) << err;
}

TEST_F(Cli, FpsOverrideIsSaidOnce) {
    file("s.scn", "fps 60\nload DemoMenu\nfps 60\n");
    std::string out, err;
    // The override is no failure: the file's own rate wins and the status stays 0. The notice goes
    // to standard error, where it does not disturb the report.
    EXPECT_EQ(roboshift("run --fps 30" + scenes_ + "s.scn", out, err), 0) << err;
    EXPECT_EQ(err, "s.scn:1: fps 60 overrides --fps 30\n");
    EXPECT_EQ(roboshift("run" + scenes_ + "s.scn", out, err), 0) << err;
    // Without --fps there is nothing to override, so the same file gives no notice.
    EXPECT_EQ(err, "");
}

TEST_F(Cli, ReadOnlyCommandsCreateNothing) {
    std::string out, err;
    fs::path data = dir_ / "data";
    // Listing a folder that does not exist is an empty list and a success, while asking for one
    // absent key gives status 1.
    EXPECT_EQ(roboshift("prefs list --data " + data.string(), out, err), 0) << err;
    EXPECT_EQ(roboshift("prefs get Tank1 --data " + data.string(), out, err), 1) << err;
    // Checked after both reads and before the first write, since `prefs set` is the command that
    // may create the folder.
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(roboshift("prefs set Tank1 int 1 --data " + data.string(), out, err), 0) << err;
    EXPECT_EQ(roboshift("prefs list --data " + data.string(), out, err), 0) << err;
    EXPECT_EQ(out, "Tank1 int 1\n");
}

TEST_F(Cli, ScenesTreeShowsTheHierarchy) {
    std::string out, err;
    EXPECT_EQ(roboshift("scenes tree DemoMenu" + scenes_, out, err), 0) << err;
    // The two spaces before Title show it as a child of Canvas; the part after each colon names
    // the components.
    EXPECT_NE(out.find("Canvas: Canvas\n  Title: Text\n"), std::string::npos) << out;
    EXPECT_EQ(roboshift("scenes tree Nowhere" + scenes_, out, err), 1);
    EXPECT_NE(err.find("cannot load scene Nowhere"), std::string::npos) << err;
}

// Worker processes: how they end, and the temporary folders they leave.
class Workers : public Cli {
protected:
    // Starts `roboshift run -j 3` on three endless scenarios; answers its pid once every worker
    // has made its data folder.
    pid_t start_endless(std::vector<pid_t>& workers, const char* jobs = "3") {
        // Enough frames never to finish within a test, so these runs end only when a signal ends
        // them.
        for (int i = 0; i < 3; ++i) file("endless" + std::to_string(i) + ".scn", "load DemoMenu\nframes 2147483647\n");
        fs::create_directories(dir_ / "tmp");
        // Forked directly instead of through std::system, so the pid is that of the program itself
        // and a signal sent to it does not stop at a shell.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
            // From here to the exec the child only prepares arguments. Both limits are passed as
            // 0, which lifts them, as a run ended by its own limit would spoil the test.
            std::string d = std::string(RS_TEST_DATA) + "/scenes";
            std::vector<std::string> files;
            for (int i = 0; i < 3; ++i) files.push_back((dir_ / ("endless" + std::to_string(i) + ".scn")).string());
            ::execl(exe_.c_str(), exe_.c_str(), "run", "-j", jobs, "--timeout", "0", "--max-frames", "0", "--scenes",
                    d.c_str(), files[0].c_str(), files[1].c_str(), files[2].c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // One job means one data folder, as the process does the work itself; three jobs make one
        // folder per worker.
        const size_t want = std::string(jobs) == "1" ? 1 : 3;
        // Waits up to 500 times 10 ms, about 5 s, for the folders to appear. It returns even if
        // they do not, so the tests check the counts themselves.
        for (int i = 0; i < 500 && data_folders() < want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Linux lists the child processes of a thread here, separated by spaces. It is read after
        // the wait, when the workers have started.
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        for (pid_t w; children >> w;) workers.push_back(w);
        return pid;
    }
    size_t data_folders() const {
        size_t n = 0;
        // The tree changes while it is walked, as running workers make and remove folders. Errors
        // therefore end the walk through `ec` instead of throwing.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir_ / "tmp", ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            n += it->path().filename().string().rfind("data-", 0) == 0;
        return n;
    }
    size_t run_folders() const {
        size_t n = 0;
        // Counts the direct entries whose name starts with this prefix: rfind from position 0 can
        // match only at the beginning.
        for (auto& e : fs::directory_iterator(dir_ / "tmp")) n += e.path().filename().string().rfind("roboshift-run-", 0) == 0;
        return n;
    }
    static bool gone(pid_t p) {
        for (int i = 0; i < 500; ++i) {
            // Signal 0 sends nothing and only asks whether the process exists. The workers are
            // children of the program and not of the test, so waitpid could not be used for them.
            if (::kill(p, 0) != 0 && errno == ESRCH) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Still there after about 5 s, which the callers report as a failure.
        return false;
    }
};

TEST_F(Workers, EndWithTheirParentOnATerminationSignal) {
    std::vector<pid_t> workers;
    pid_t pid = start_endless(workers);
    // An assertion that stops the test: with fewer workers listed, the loop below would check too
    // little and pass.
    ASSERT_EQ(workers.size(), 3u);
    ASSERT_EQ(data_folders(), 3u);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The program must end by the signal itself and not by an ordinary exit, so that whoever
    // started it sees why it ended.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    for (pid_t w : workers) EXPECT_TRUE(gone(w)) << w;
    // The folder is looked for only after the program has been waited for, when its cleaning up is
    // over.
    EXPECT_EQ(run_folders(), 0u);
}

TEST_F(Workers, OneProcessRemovesItsFolderOnATerminationSignal) {
    std::vector<pid_t> none;
    pid_t pid = start_endless(none, "1");
    // With one job the program makes the folder and must remove it itself; the list of workers is
    // passed only because start_endless needs one.
    ASSERT_EQ(data_folders(), 1u);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(run_folders(), 0u);
}

TEST_F(Workers, EndWhenTheParentIsKilledAndTheNextRunSweeps) {
    std::vector<pid_t> workers;
    pid_t pid = start_endless(workers);
    ASSERT_EQ(workers.size(), 3u);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // SIGKILL cannot be caught, so the parent has no chance to stop its workers. They must notice
    // its end by themselves.
    for (pid_t w : workers) EXPECT_TRUE(gone(w)) << w;
    EXPECT_EQ(run_folders(), 1u);  // nobody was left to remove it
    file("s.scn", "load DemoMenu\n");
    std::string out, err;
    EXPECT_EQ(roboshift("run" + scenes_ + "s.scn", out, err), 0) << err;
    // A later run with the same temporary folder removes what the killed one left, and its own
    // folder as well.
    EXPECT_EQ(run_folders(), 0u);
}

TEST_F(Workers, AFailedStartLeavesTheWorkToThoseThatStarted) {
    std::string names;
    // A short run of frames in each file gives the work some length, so several workers can share
    // it.
    for (int i = 0; i < 6; ++i) names += " " + file("s" + std::to_string(i) + ".scn", "load DemoMenu\nframes 30\n");
    // In the command below bash lowers the limit and then becomes the program, which keeps the
    // limit. The program's path arrives as $0 and its arguments as "$@", because they follow the
    // script text.
    std::string out, err;
    // Twelve descriptors hold the standard three and the pipes of three workers, not sixteen.
    EXPECT_EQ(roboshift("run -j 16" + scenes_ + names, out, err, "bash -c 'ulimit -n 12 && exec \"$0\" \"$@\"'"), 0)
        << out << err;
    // Workers that could not be started must not cost a scenario: all six are reported, and the
    // status stays 0.
    EXPECT_TRUE(out.ends_with("6 passed, 0 failed\n")) << out;
}

}  // namespace

namespace {

TEST_F(Cli, ShardReportsMergeIntoOne) {
    // Only s3 fails. The first shard takes s0, s2 and s4 and ends with 0; the second takes s1 and
    // s3 and ends with 1.
    for (int i = 0; i < 5; ++i) file("suite/s" + std::to_string(i) + ".scn", i == 3 ? "load DemoMenu\nexpect scene 9\n" : "load DemoMenu\n");
    std::string out, err;
    EXPECT_EQ(roboshift("run --shard 1/2 --junit one.xml" + scenes_ + "suite", out, err), 0) << out << err;
    EXPECT_EQ(roboshift("run --shard 2/2 --junit two.xml" + scenes_ + "suite", out, err), 1) << out << err;
    // Merging succeeds even though one report holds a failure: the status tells whether the merge
    // worked, not whether the scenarios passed.
    EXPECT_EQ(roboshift("junit-merge one.xml two.xml -o all.xml", out, err), 0) << err;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile((dir_ / "all.xml").c_str()), tinyxml2::XML_SUCCESS);
    auto* root = doc.FirstChildElement("testsuites");
    // The totals on the root are summed over both reports, 3 + 2 tests and 0 + 1 failures.
    EXPECT_EQ(root->IntAttribute("tests"), 5);
    EXPECT_EQ(root->IntAttribute("failures"), 1);
    int cases = 0;
    for (auto* s = root->FirstChildElement("testsuite"); s; s = s->NextSiblingElement("testsuite"))
        for (auto* c = s->FirstChildElement("testcase"); c; c = c->NextSiblingElement("testcase")) ++cases;
    // Counts the elements themselves, so totals that are right over a list that lost cases would
    // still show.
    EXPECT_EQ(cases, 5);
    // Writing over one of the inputs is refused, like a trace that names a scenario.
    EXPECT_EQ(roboshift("junit-merge one.xml two.xml -o one.xml", out, err), 2);
    EXPECT_NE(err.find("is also a report to merge"), std::string::npos) << err;
    // Cut off before its closing tags, so it cannot be parsed. Nothing may be printed then, not
    // even the part that came from the good report.
    file("bad.xml", "<testsuites><testsuite>");
    EXPECT_EQ(roboshift("junit-merge one.xml bad.xml", out, err), 2);
    EXPECT_EQ(out, "");
}

}  // namespace

namespace {

TEST_F(Cli, DemoTraceCarriesWatchedValues) {
    std::string out, err;
    // The dialog is activated after the two frames, so its new state is first seen in the last
    // one. A label with a space checks that quoted names serve as keys in the trace.
    file("demo.scn", "load DemoMenu\nwatch Canvas/Title \"Title\"\nwatch Canvas/ExitDialog \"Exit dialog\"\nframes 2\n"
                     "activate Canvas/ExitDialog\nframes 1\n");
    ASSERT_EQ(roboshift("demo --scenario demo.scn --trace t.jsonl" + scenes_, out, err), 0) << out << err;
    std::istringstream lines(read(dir_ / "t.jsonl"));
    std::vector<nlohmann::json> frames;
    for (std::string l; std::getline(lines, l);) frames.push_back(nlohmann::json::parse(l));
    ASSERT_FALSE(frames.empty());
    // The last line is the frame in which the dialog was shown, though nothing was journalled.
    EXPECT_EQ(frames.back()["watch"]["Title"], "roboshift") << frames.back();
    // An object without a text is told by whether it is shown, and under the label given to
    // `watch`, not under its path.
    EXPECT_EQ(frames.back()["watch"]["Exit dialog"], "shown") << frames.back();
    // No event belongs to this frame, so the changed watched value alone was enough for it to be
    // written.
    EXPECT_EQ(frames.back()["events"].size(), 0u);
    EXPECT_EQ(roboshift("demo --scenario demo.scn --trace demo.scn" + scenes_, out, err), 2);
    // The scenario still has its text, which shows that naming it as the trace was refused before
    // anything was written.
    EXPECT_NE(read(dir_ / "demo.scn").find("watch"), std::string::npos);
    // The demo follows the same rule as `run`: a trace that cannot be written gives status 2, even
    // if the scenario went well.
    EXPECT_EQ(roboshift("demo --scenario demo.scn --trace /dev/full" + scenes_, out, err), 2);
    EXPECT_NE(err.find("cannot write --trace /dev/full"), std::string::npos) << err;
}

}  // namespace

// The suite runner: reports in the order given, the closing line and exit statuses, worker
// processes, shards, the JUnit report and the trace; and the `roboshift` program around it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "tests/scenario/support.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a new folder, so the file names in the expected reports are known in full and
// nothing is left from an earlier test.
class Suite : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rs-suite-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so `tmpl` must be a
        // writable string and is copied to `dir_` only afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the path is handed out.
        std::ofstream(p) << text;
        return p.string();
    }
    std::string read(const std::string& name) const {
        std::ifstream f(dir_ / name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Three scenarios pass (a, c, e) and two fail (b, d), placed alternately so that a report out
    // of order or a wrong shard shows. Scenario c leaves Probe.total at 5, while d expects 0.
    std::vector<std::string> mixed() {
        return {file("a.scn", "load Runner\nexpect field Probe Probe.count == 1\n"),
                file("b.scn", "load Runner\nexpect text Canvas/Title \"Goodbye\"\n"),
                file("c.scn", "static set Probe.total 5\nexpect static Probe.total == 5\n"),
                file("d.scn", "expect static Probe.total == 0\nbogus\n"),
                file("e.scn", "load Second\nexpect scene Second\n")};
    }
    // Spells out the whole report for mixed(), to be compared character by character. A failure
    // carries its line after the file name; a pass has the path alone.
    std::string expected_mixed() const {
        std::string d = dir_.string() + "/";
        return "PASS " + d + "a.scn\n" + "FAIL " + d + "b.scn:2: Canvas/Title's text: expected \"Goodbye\", found \"Welcome\"\n" +
               "PASS " + d + "c.scn\n" + "FAIL " + d + "d.scn:2: \"bogus\" not understood: no such command\n" + "PASS " + d +
               "e.scn\n" + "3 passed, 2 failed\n";
    }
    int run(const std::vector<std::string>& files, scenario::SuiteOptions so, std::string& out) {
        // Overwrites whatever the caller put in `so.run`; only the settings outside it, such as
        // jobs, shards and report files, come from the caller.
        so.run = scenario_test::test_options();
        std::ostringstream s;
        int code = scenario::run_suite(files, so, s);
        out = s.str();
        return code;
    }
    fs::path dir_;
};

TEST_F(Suite, ReportsEachInOrderThenTheClosingLine) {
    std::string out;
    // Status 1 means that at least one scenario failed, 0 that all passed. A file that cannot be
    // read counts as a failed scenario too, and its line in the report has no line number.
    EXPECT_EQ(run(mixed(), {}, out), 1);
    EXPECT_EQ(out, expected_mixed());
    EXPECT_EQ(run({file("ok.scn", "mark\n")}, {}, out), 0);
    EXPECT_EQ(out, "PASS " + (dir_ / "ok.scn").string() + "\n1 passed, 0 failed\n");
    EXPECT_EQ(run({(dir_ / "none.scn").string()}, {}, out), 1);
    EXPECT_EQ(out, "FAIL " + (dir_ / "none.scn").string() + ": cannot read the file\n0 passed, 1 failed\n");
}

TEST_F(Suite, WorkersGiveTheSameReportAndSurviveACrash) {
    std::string out;
    scenario::SuiteOptions so;
    so.jobs = 3;
    EXPECT_EQ(run(mixed(), so, out), 1);
    // Three workers finish in no fixed order, yet the report must equal that of the single
    // process, line for line.
    EXPECT_EQ(out, expected_mixed());
    // A scenario that takes its process down fails alone; the others still run.
    auto files = mixed();
    // Put in at index 1, the crashing file pushes the others down, so e.scn is now files[5]. With
    // it b and d still fail, hence 3 passed and 3 failed.
    files.insert(files.begin() + 1, file("crash.scn", "load Runner\ncall Probe Probe.Crash\n"));
    EXPECT_EQ(run(files, so, out), 1);
    // The text is matched only up to the word "signal", which leaves the signal's number or name
    // open.
    EXPECT_NE(out.find("FAIL " + files[1] + ": its worker process died of signal"), std::string::npos) << out;
    EXPECT_NE(out.find("PASS " + files[5] + "\n3 passed, 3 failed\n"), std::string::npos) << out;
}

TEST_F(Suite, ShardsSplitTheFilesBetweenThem) {
    auto files = mixed();
    std::string all;
    // Shards count from 1 and take files in turn: the first of two gets a, c and e, the second b
    // and d. Each writes its own closing line, so the joined text holds two of them.
    for (int k = 1; k <= 2; ++k) {
        scenario::SuiteOptions so;
        so.shard_index = k;
        so.shard_count = 2;
        std::string out;
        run(files, so, out);
        all += out;
    }
    std::string d = dir_.string() + "/";
    EXPECT_NE(all.find("PASS " + d + "a.scn\nPASS " + d + "c.scn\nPASS " + d + "e.scn\n3 passed, 0 failed\n"), std::string::npos) << all;
    EXPECT_NE(all.find("FAIL " + d + "b.scn:2"), std::string::npos) << all;
    EXPECT_NE(all.find("\n0 passed, 2 failed\n"), std::string::npos) << all;
}

TEST_F(Suite, WritesAJUnitReport) {
    scenario::SuiteOptions so;
    so.junit_file = (dir_ / "report.xml").string();
    std::string out;
    // The second name holds the three characters that XML must escape, and its scenario fails,
    // since the total is 0 when the run begins.
    run({file("a.scn", "mark\n"), file("b<&>.scn", "expect static Probe.total == 1\n")}, so, out);
    std::string xml = read("report.xml");
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str(), xml.size()), tinyxml2::XML_SUCCESS) << xml;
    auto* suite = doc.FirstChildElement("testsuites")->FirstChildElement("testsuite");
    ASSERT_NE(suite, nullptr) << xml;
    EXPECT_STREQ(suite->Attribute("tests"), "2");
    EXPECT_STREQ(suite->Attribute("failures"), "1");
    auto* a = suite->FirstChildElement("testcase");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a->Attribute("file")), (dir_ / "a.scn").string());
    EXPECT_EQ(a->FirstChildElement("failure"), nullptr);
    auto* b = a->NextSiblingElement("testcase");
    ASSERT_NE(b, nullptr);
    // The parser turns the escapes back into characters, so an equal name shows that the report
    // escaped it once and not twice.
    EXPECT_STREQ(b->Attribute("name"), "b<&>.scn");
    EXPECT_STREQ(b->FirstChildElement("failure")->Attribute("message"), "Probe.total: expected 1, found 0");
}

TEST_F(Suite, TracesFramesInWhichSomethingHappened) {
    scenario::SuiteOptions so;
    so.trace_file = (dir_ / "trace.jsonl").string();
    // With two workers the traces are made side by side, yet the frames of a must come before
    // those of b in the file.
    so.jobs = 2;
    std::string out;
    auto a = file("a.scn", "load Runner\nwait 1\nclick Canvas/btn_ok\nframes 1\ncall Probe Probe.PlayBeep\nwait 1\n"
                           "call Probe Probe.Greet\nframes 5\n");
    auto b = file("b.scn", "load Second\nframes 10\n");
    EXPECT_EQ(run({a, b}, so, out), 0) << out;
    std::istringstream lines(read("trace.jsonl"));
    std::vector<nlohmann::json> frames;
    // A line that is not JSON throws here and fails the test.
    for (std::string l; std::getline(lines, l);) frames.push_back(nlohmann::json::parse(l));
    // a: the load, frame 62 (the click and its log line, with the beep after it), frame 122 (the
    // greeting); b: its load.
    ASSERT_EQ(frames.size(), 4u) << read("trace.jsonl");
    EXPECT_EQ(frames[0]["scenario"], a);
    EXPECT_EQ(frames[0]["events"][0]["kind"], "scene");
    // The load runs one frame and `wait 1` sixty, so the click is carried out in the next, 1 + 60
    // + 1 = 62. Another second, sixty frames, leads to the greeting at 122.
    EXPECT_EQ(frames[1]["frame"], 62);
    EXPECT_NEAR(frames[1]["real"].get<double>(), 62 / 60.0, 1e-9);
    EXPECT_NEAR(frames[1]["game"].get<double>(), 62 / 60.0, 1e-4);
    // Click, log line and sound: the beep is played after frame 62 and before the next, so it is
    // told with frame 62.
    EXPECT_EQ(frames[1]["events"].size(), 3u);
    EXPECT_EQ(frames[1]["events"][0]["kind"], "click");
    // The click on btn_ok reaches Probe's Add with 5, which logs this text.
    EXPECT_EQ(frames[1]["events"][1]["text"], "added 5");
    EXPECT_EQ(frames[1]["events"][2]["kind"], "sound");
    EXPECT_EQ(frames[2]["frame"], 122);
    EXPECT_NEAR(frames[2]["real"].get<double>(), 122 / 60.0, 1e-9);
    EXPECT_EQ(frames[2]["events"][0]["text"], "hello from Probe");
    EXPECT_EQ(frames[3]["scenario"], b);
}

// The program itself, for what only it does: options, usage errors, the demo, scene checks.
class Program : public Suite {
protected:
    void SetUp() override {
        // The base class must make the folder first, because roboshift() writes its output there.
        Suite::SetUp();
        exe_ = fs::path(RS_BINARY_DIR) / "roboshift";
        // A build without the program skips these tests instead of failing them.
        if (!fs::exists(exe_)) GTEST_SKIP() << "roboshift is not built";
    }
    int roboshift(const std::string& args, std::string& out) {
        // Both output streams go to one file, so expectations on `out` cover error messages as
        // well.
        std::string cmd = exe_.string() + " " + args + " >" + (dir_ / "out.txt").string() + " 2>&1";
        int status = std::system(cmd.c_str());
        out = read("out.txt");
        // std::system gives a wait status, not an exit code. An end by a signal becomes -1, which
        // no expected status equals.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path exe_;
};

TEST_F(Program, ExitStatuses) {
    std::string out;
    std::string scenes = " --scenes " + std::string(RS_TEST_DATA) + "/scenes ";
    std::string ok = file("ok.scn", "load DemoMenu\nexpect text Canvas/Title roboshift\n");
    std::string bad = file("bad.scn", "load DemoMenu\nexpect text Canvas/Title game\n");
    // Three statuses are told apart: 0 when all pass, 1 when a scenario fails, 2 when the command
    // itself is wrong. No file, shard 3 of 2 and a missing file are all of the last kind.
    EXPECT_EQ(roboshift("run" + scenes + ok, out), 0) << out;
    EXPECT_EQ(out, "PASS " + ok + "\n1 passed, 0 failed\n");
    EXPECT_EQ(roboshift("run -j 2" + scenes + ok + " " + bad, out), 1) << out;
    EXPECT_TRUE(out.ends_with("\n1 passed, 1 failed\n")) << out;
    EXPECT_EQ(roboshift("run", out), 2) << out;
    EXPECT_EQ(roboshift("run --shard 3/2 " + ok, out), 2) << out;
    EXPECT_EQ(roboshift("run " + (dir_ / "missing.scn").string(), out), 2) << out;
    EXPECT_EQ(roboshift("run --help", out), 0) << out;
    EXPECT_NE(out.find("--junit"), std::string::npos);
}

TEST_F(Program, DemoNarratesToItsEnd) {
    std::string out;
    ASSERT_EQ(roboshift("demo", out), 0) << out;
    // Each text is looked for anywhere in the output, so their order is not checked here.
    for (const char* line : {"Scene Consent loaded", "Pressed OkButton", "Scene Task2_389 loaded", "Pressed btn_Rocket", "Cars destroyed: 10/10",
                             "Success dialog: shown", "Scene Rewards loaded",
                             "The application starts again on the same data folder", "missions won: 1",
                             "; errors: 0\n", "The demo has reached its end."})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // A watched text is told once it is set, never as an empty line; the error log's own lines
    // (the push client's status) are not errors to a person.
    EXPECT_EQ(out.find(": \n"), std::string::npos) << out;
    // Looks for the prefix only, so the closing "; errors: 0" does not match it.
    EXPECT_EQ(out.find("Error:"), std::string::npos) << out;
}

TEST_F(Program, ExploreReportsForToolsAndSaysWhenItIsNotClean) {
    std::string out;
    std::string findings = (dir_ / "findings").string();
    // Two presses cannot reach the whole build: a report, and exit status 1.
    EXPECT_EQ(roboshift("explore -q --json --from HorseLevels --max-presses 2 --out " + findings, out), 1) << out;
    // With exceptions turned off, text that is not JSON gives a discarded value, and the next line
    // can show the output instead of a bare parse error.
    nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << out;
    EXPECT_EQ(j["presses"].size(), 2u);
    EXPECT_EQ(j["starts"], nlohmann::json::array({"HorseLevels"}));
    EXPECT_EQ(j["stopped"], "the bound of 2 presses");
    EXPECT_FALSE(j["clean"].get<bool>());
    // A setup file that does not parse is a usage error, before anything runs.
    std::string setup = file("setup.txt", "prefs set Tank1 int\n");
    EXPECT_EQ(roboshift("explore -q --setup " + setup, out), 2) << out;
    EXPECT_NE(out.find("setup.txt:1:"), std::string::npos) << out;
}

TEST_F(Program, ScenesCheckListsEveryProblem) {
    std::string out;
    EXPECT_EQ(roboshift("scenes check --scenes " + std::string(RS_TEST_DATA) + "/scenes/broken", out), 1);
    // The two problems are in different files, so finding both shows that the check goes on after
    // the first.
    EXPECT_NE(out.find("Bad.json: Thing: Text: txt: unknown field"), std::string::npos) << out;
    EXPECT_NE(out.find("Missing.json: cannot be read"), std::string::npos) << out;
}

}  // namespace

// `roboshift junit-merge REPORT...`: the JUnit reports of a suite's shards as one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include <tinyxml2.h>

#include "app/command.h"

namespace {

// Reports the problem and ends the command with status 2. Being a throw, it unwinds through the
// callers, so open files and documents are closed on the way; callers rely on it not returning.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "roboshift junit-merge: " << message << "\n";
    throw app::ExitStatus{2};
}

// Builds the whole merged report in memory and returns it as text. One unreadable or foreign file
// among the inputs ends in fail, before the caller has written anything.
std::string merged(const std::vector<std::string>& files) {
    tinyxml2::XMLDocument out;
    out.InsertEndChild(out.NewDeclaration());
    auto* root = out.NewElement("testsuites");
    out.InsertEndChild(root);
    int64_t tests = 0, failures = 0, errors = 0;
    double time = 0;
    for (const std::string& f : files) {
        // A new document for each input, destroyed at the end of the pass along with its elements.
        // That is why the suites are cloned into the output document and not merely linked.
        tinyxml2::XMLDocument in;
        if (in.LoadFile(f.c_str()) != tinyxml2::XML_SUCCESS) fail(f + ": " + in.ErrorStr());
        const tinyxml2::XMLElement* top = in.RootElement();
        if (!top) fail(f + ": no report in it");
        // A file holds <testsuites> around its suites, or one <testsuite>.
        std::vector<const tinyxml2::XMLElement*> suites;
        // Suites directly under the root are collected. A suite nested inside another is not
        // listed separately, but travels with its parent in the deep clone.
        if (std::string(top->Name()) == "testsuite") suites.push_back(top);
        else if (std::string(top->Name()) == "testsuites")
            for (auto* s = top->FirstChildElement("testsuite"); s; s = s->NextSiblingElement("testsuite")) suites.push_back(s);
        else fail(f + ": not a JUnit report (its root is <" + top->Name() + ">)");
        for (const tinyxml2::XMLElement* s : suites) {
            // The totals come from the attributes of the suites, not from counting test cases:
            // suites with tests="3" and tests="4" add up to 7. A missing attribute counts as 0.
            tests += s->Int64Attribute("tests");
            failures += s->Int64Attribute("failures");
            errors += s->Int64Attribute("errors");
            time += s->DoubleAttribute("time");
            root->InsertEndChild(s->DeepClone(&out));
        }
    }
    root->SetAttribute("tests", tests);
    root->SetAttribute("failures", failures);
    root->SetAttribute("errors", errors);
    char buf[32];
    // Fixes the sum at three decimals: 1.25 and 0.5 seconds give "1.750".
    std::snprintf(buf, sizeof buf, "%.3f", time);
    root->SetAttribute("time", buf);
    tinyxml2::XMLPrinter printer;
    out.Print(&printer);
    // CStr points into the printer's own buffer; the conversion to std::string copies it before
    // the printer is destroyed.
    return printer.CStr();
}

}  // namespace

static app::CommandRegistrar reg("junit-merge", [](CLI::App& root, app::CommonOptions&) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto out = std::make_shared<std::string>();
    auto* cmd = root.add_subcommand("junit-merge", "Merge the JUnit reports of a suite's shards into one");
    cmd->add_option("REPORT", *files, "JUnit XML reports")->type_name("FILE")->default_str("")->required()->check(CLI::ExistingFile.description(""));
    cmd->add_option("-o,--out", *out, "Write the merged report to FILE (default: standard output)")->type_name("FILE");
    cmd->callback([files, out] {
        std::error_code ec;
        // Refuses an output that is one of the inputs, even under another spelling or through a
        // link, since the rename at the end would replace that input. An output that does not
        // exist yet makes equivalent return false, so it passes.
        for (const std::string& f : *files)
            if (!out->empty() && std::filesystem::equivalent(*out, f, ec))
                fail("--out " + *out + " is also a report to merge; nothing was written");
        std::string xml = merged(*files);
        if (out->empty()) {
            std::cout << xml;
            if (!std::cout.flush()) fail("cannot write the merged report");
        } else {
            // Written beside the target and renamed, so a failed write leaves the old file whole.
            std::string tmp = *out + ".tmp";
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            // The flush hands the buffered text to the system, so a full disk shows up here, while
            // the target is still untouched. The partial temporary file is removed before failing.
            if (!(f << xml) || !f.flush()) {
                std::filesystem::remove(tmp, ec);
                fail("cannot write " + *out);
            }
            // Closed before the rename, so that the final name is given to a finished file.
            f.close();
            std::filesystem::rename(tmp, *out, ec);
            if (ec) fail("cannot write " + *out + ": " + ec.message());
        }
        throw app::ExitStatus{0};
    });
});

// What a suite leaves behind: the JUnit report, text made safe for it, and the sweep of folders
// that killed runs could not remove.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include <tinyxml2.h>

#include "engine/scenario/scenario.h"

namespace scenario {

namespace fs = std::filesystem;

// Copies well-formed sequences as they are and puts U+FFFD in place of the rest. With `xml` set,
// characters that XML 1.0 forbids are replaced as well, since escaping could not make them legal.
std::string valid_utf8(const std::string& s, bool xml) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (xml && c < 0x20 && c != '\n' && c != '\t' && c != '\r') out += kReplacement;
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        // Lead bytes C0, C1 and F5 up can only start overlong or out-of-range forms, so they keep
        // len 0, as does a stray continuation byte. E2 82 AC gives cp 0x2, then 0x82, then 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        // The length check stops a sequence cut off at the end from being read past the buffer.
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok && xml && (cp == 0xFFFE || cp == 0xFFFF)) {
            // Well formed, but a character XML has no place for.
            out += kReplacement;
            i += len;
            continue;
        }
        if (!ok) {
            out += kReplacement;
            // Only one byte is skipped, so good text after a broken lead survives: E2 82 41 gives
            // two replacements and then "A".
            ++i;
            continue;
        }
        out.append(s, i, len);
        i += len;
    }
    return out;
}

namespace {

// The folder a scenario's file is in, as JUnit's dotted class name: "scenarios.missions".
std::string class_name(const std::string& file) {
    // "./scenarios/missions/a.txt" gives "scenarios.missions"; a file without a folder goes under
    // "scenarios".
    std::string dir = fs::path(file).lexically_normal().parent_path().string();
    while (dir.rfind("./", 0) == 0) dir.erase(0, 2);
    if (dir.empty() || dir == ".") return "scenarios";
    while (!dir.empty() && dir.front() == '/') dir.erase(0, 1);
    for (char& c : dir)
        if (c == '/') c = '.';
    return dir;
}

// Three decimals, with a negative duration shown as 0.000.
std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s < 0 ? 0.0 : s);
    return buf;
}

}  // namespace

std::string junit_xml(const std::vector<Outcome>& results) {
    // Suites in the order their first scenario came.
    std::vector<std::string> order;
    // The map sorts by name, so `order` keeps the sequence of first appearance. The pointers refer
    // into `results`, which outlives them.
    std::map<std::string, std::vector<const Outcome*>> by_class;
    for (const Outcome& r : results) {
        std::string c = valid_utf8(class_name(r.name), true);
        if (!by_class.count(c)) order.push_back(c);
        by_class[c].push_back(&r);
    }
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration());
    // The document owns every element it makes, so none is deleted here. tinyxml2 copies names,
    // attributes and text, which is why temporaries may be passed.
    auto* root = doc.NewElement("testsuites");
    doc.InsertEndChild(root);
    size_t all_failed = 0;
    double all_time = 0;
    for (const std::string& c : order) {
        auto* suite = doc.NewElement("testsuite");
        root->InsertEndChild(suite);
        size_t failed = 0;
        double time = 0;
        for (const Outcome* r : by_class[c]) {
            auto* tc = doc.NewElement("testcase");
            suite->InsertEndChild(tc);
            tc->SetAttribute("classname", c.c_str());
            tc->SetAttribute("name", valid_utf8(fs::path(r->name).filename().string(), true).c_str());
            tc->SetAttribute("file", valid_utf8(r->name, true).c_str());
            if (r->line > 0) tc->SetAttribute("line", r->line);
            tc->SetAttribute("time", seconds(r->seconds).c_str());
            if (!r->passed) {
                ++failed;
                auto* f = doc.NewElement("failure");
                tc->InsertEndChild(f);
                std::string where = r->name + (r->line > 0 ? ":" + std::to_string(r->line) : "");
                // Only repeated scenarios say which run failed, as in "(run 2 of 5)".
                if (r->runs > 1) where += " (run " + std::to_string(r->run) + " of " + std::to_string(r->runs) + ")";
                f->SetAttribute("message", valid_utf8(r->message, true).c_str());
                f->SetAttribute("type", r->kind.empty() ? "expectation" : r->kind.c_str());
                f->SetText(valid_utf8(where + ": " + r->message, true).c_str());
            }
            std::string captured = r->output + r->journal;
            if (!captured.empty()) {
                auto* out = doc.NewElement("system-out");
                tc->InsertEndChild(out);
                out->SetText(valid_utf8(captured, true).c_str());
            }
            time += r->seconds;
        }
        // The totals are known only after the cases are added; attributes still print in the
        // opening tag.
        suite->SetAttribute("name", c.c_str());
        suite->SetAttribute("tests", static_cast<int64_t>(by_class[c].size()));
        suite->SetAttribute("failures", static_cast<int64_t>(failed));
        suite->SetAttribute("errors", 0);
        suite->SetAttribute("time", seconds(time).c_str());
        all_failed += failed;
        all_time += time;
    }
    root->SetAttribute("tests", static_cast<int64_t>(results.size()));
    root->SetAttribute("failures", static_cast<int64_t>(all_failed));
    root->SetAttribute("time", seconds(all_time).c_str());
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return printer.CStr();
}

// Looks for names such as "roboshift-run-4321-x", takes 4321 as the process id and removes the
// folder when that process is gone. Errors end or skip work quietly.
void sweep_stale_folders() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return;
    static const std::string prefix = "roboshift-run-";
    for (auto it = fs::directory_iterator(tmp, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos || dash == prefix.size()) continue;
        std::string digits = name.substr(prefix.size(), dash - prefix.size());
        // Nine digits at most keep the number within a 32-bit pid_t and stol from throwing.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        // Signal 0 delivers nothing and only asks whether the process exists. Zero is ruled out
        // first, as kill would take it for the caller's own process group.
        pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Only folders of processes that no longer exist; a folder of another user's live run
        // answers EPERM and stays.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        // A separate error code, because a failed removal stored in `ec` would end the loop.
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
}

}  // namespace scenario

// A suite: the shard's files, run in this process or in worker processes (class-level values
// are per process, so workers never share them), reported in the order given.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>

#include "engine/scenario/scenario.h"

namespace scenario {
namespace {

// Results travel from workers as length-prefixed records.
void put(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void put(std::string& out, const std::string& s) {
    put(out, static_cast<uint32_t>(s.size()));
    out += s;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* buf, size_t size) {
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool read_string(int fd, std::string& s) {
    uint32_t n;
    if (!read_all(fd, &n, sizeof n)) return false;
    s.resize(n);
    return n == 0 || read_all(fd, s.data(), n);
}

std::string encode(uint32_t index, const Outcome& o) {
    std::string rec;
    put(rec, index);
    put(rec, o.passed ? 1u : 0u);
    put(rec, static_cast<uint32_t>(o.line));
    put(rec, static_cast<uint32_t>(o.seconds * 1e6));
    put(rec, o.message);
    put(rec, o.trace);
    return rec;
}

bool decode(int fd, uint32_t& index, Outcome& o) {
    uint32_t passed, line, micros;
    if (!read_all(fd, &index, 4) || !read_all(fd, &passed, 4) || !read_all(fd, &line, 4) || !read_all(fd, &micros, 4))
        return false;
    o.passed = passed != 0;
    o.line = static_cast<int>(line);
    o.seconds = micros / 1e6;
    return read_string(fd, o.message) && read_string(fd, o.trace);
}

struct Worker {
    pid_t pid = -1;
    int to = -1, from = -1;  // index pipe in, result pipe out
    int64_t busy = -1;       // index being run
};

// The worker's loop: an index in, a result out, until the pipe closes.
[[noreturn]] void worker_main(int in, int out, const std::vector<std::string>& files, const Options& o) {
    uint32_t index;
    while (read_all(in, &index, sizeof index)) {
        Outcome r = run_file(files.at(index), o);
        if (!write_all(out, encode(index, r))) break;
    }
    ::_exit(0);
}

bool start_worker(Worker& w, const std::vector<std::string>& files, const Options& o, std::ostream& out) {
    int to[2], from[2];
    if (::pipe(to) != 0) return false;
    if (::pipe(from) != 0) {
        ::close(to[0]);
        ::close(to[1]);
        return false;
    }
    out.flush();
    pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {to[0], to[1], from[0], from[1]}) ::close(fd);
        return false;
    }
    if (pid == 0) {
        ::close(to[1]);
        ::close(from[0]);
        worker_main(to[0], from[1], files, o);
    }
    ::close(to[0]);
    ::close(from[1]);
    w = Worker{pid, to[1], from[0], -1};
    return true;
}

std::string stop_reason(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return "its worker process was lost";
    if (WIFSIGNALED(status)) return std::string("its worker process died of signal ") + ::strsignal(WTERMSIG(status));
    return "its worker process ended with status " + std::to_string(WEXITSTATUS(status));
}

// Runs files[i] for every i in `todo` in `jobs` worker processes; `done` is called in whatever
// order results arrive.
void run_in_workers(const std::vector<std::string>& files, const std::vector<size_t>& todo, const Options& o,
                    int jobs, std::ostream& out, const std::function<void(size_t, Outcome)>& done) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_pipe {};
    ::sigaction(SIGPIPE, &ignore, &old_pipe);
    std::vector<Worker> workers(static_cast<size_t>(std::min<size_t>(static_cast<size_t>(jobs), todo.size())));
    size_t next = 0, finished = 0;
    auto give = [&](Worker& w) {
        if (next >= todo.size()) {
            ::close(w.to);
            w.to = -1;
            return;
        }
        uint32_t index = static_cast<uint32_t>(todo[next++]);
        w.busy = index;
        if (!write_all(w.to, std::string(reinterpret_cast<const char*>(&index), sizeof index))) {
            // The worker is gone; its read end reports it below.
        }
    };
    auto fail_all_left = [&](const std::string& why) {
        for (; next < todo.size(); ++next, ++finished) {
            Outcome r;
            r.name = files[todo[next]];
            r.message = why;
            done(todo[next], std::move(r));
        }
    };
    for (Worker& w : workers) {
        if (!start_worker(w, files, o, out)) {
            fail_all_left("cannot start a worker process");
            break;
        }
        give(w);
    }
    while (finished < todo.size()) {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& w : workers)
            if (w.from >= 0 && w.busy >= 0) {
                fds.push_back({w.from, POLLIN, 0});
                owners.push_back(&w);
            }
        if (fds.empty()) {
            fail_all_left("no worker process is left");
            break;
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            fail_all_left("waiting for the worker processes failed");
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *owners[i];
            uint32_t index;
            Outcome r;
            if (decode(w.from, index, r) && index < files.size()) {
                r.name = files[index];
                w.busy = -1;
                ++finished;
                done(index, std::move(r));
                give(w);
                continue;
            }
            // The worker died inside a scenario: that one fails, a new worker takes the rest.
            Outcome lost;
            lost.name = files[static_cast<size_t>(w.busy)];
            ::close(w.from);
            if (w.to >= 0) ::close(w.to);
            lost.message = stop_reason(w.pid);
            size_t lost_index = static_cast<size_t>(w.busy);
            w = Worker{};
            ++finished;
            done(lost_index, std::move(lost));
            if (next < todo.size() && start_worker(w, files, o, out)) give(w);
        }
    }
    for (Worker& w : workers) {
        if (w.to >= 0) ::close(w.to);
        if (w.from >= 0) ::close(w.from);
        if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
    }
    ::sigaction(SIGPIPE, &old_pipe, nullptr);
}

std::string xml_escape(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // XML 1.0 has no place for other control characters.
                if (ch < 0x20 && ch != '\n' && ch != '\t' && ch != '\r') out += '?';
                else out += static_cast<char>(ch);
        }
    }
    return out;
}

std::string failure_line(const Outcome& o) {
    return o.name + (o.line > 0 ? ":" + std::to_string(o.line) : "") + ": " + o.message;
}

bool write_junit(const std::string& path, const std::vector<Outcome>& results) {
    size_t failed = 0;
    double total = 0;
    for (auto& r : results) {
        failed += r.passed ? 0 : 1;
        total += r.seconds;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    f << "<testsuites tests=\"" << results.size() << "\" failures=\"" << failed << "\" time=\"" << total << "\">\n";
    f << "  <testsuite name=\"scenarios\" tests=\"" << results.size() << "\" failures=\"" << failed
      << "\" errors=\"0\" time=\"" << total << "\">\n";
    for (auto& r : results) {
        f << "    <testcase classname=\"scenarios\" name=\"" << xml_escape(r.name) << "\" time=\"" << r.seconds << "\"";
        if (r.passed) {
            f << "/>\n";
        } else {
            f << ">\n      <failure message=\"" << xml_escape(r.message) << "\">" << xml_escape(failure_line(r))
              << "</failure>\n    </testcase>\n";
        }
    }
    f << "  </testsuite>\n</testsuites>\n";
    return static_cast<bool>(f.flush());
}

}  // namespace

int run_suite(const std::vector<std::string>& files, const SuiteOptions& so, std::ostream& out) {
    std::vector<size_t> todo;
    size_t count = static_cast<size_t>(std::max(1, so.shard_count));
    for (size_t i = 0; i < files.size(); ++i)
        if (static_cast<int>(i % count) == so.shard_index - 1 || count == 1) todo.push_back(i);

    Options o = so.run;
    o.trace = !so.trace_file.empty();
    std::vector<std::optional<Outcome>> results(files.size());
    size_t printed = 0;  // position in todo up to which lines are out
    size_t passed = 0, failed = 0;
    std::ofstream trace;
    if (o.trace) {
        trace.open(so.trace_file, std::ios::binary | std::ios::trunc);
        if (!trace) {
            out << "cannot write the trace file " << so.trace_file << "\n";
            return 2;
        }
    }
    // Lines go out in the order given, as soon as everything before them is known.
    auto done = [&](size_t index, Outcome r) {
        results[index] = std::move(r);
        while (printed < todo.size() && results[todo[printed]]) {
            const Outcome& x = *results[todo[printed++]];
            if (x.passed) {
                ++passed;
                out << "PASS " << x.name << "\n";
            } else {
                ++failed;
                out << "FAIL " << failure_line(x) << "\n";
            }
            if (trace.is_open()) trace << x.trace;
        }
        out.flush();
    };
    if (so.jobs <= 1 || todo.size() <= 1) {
        for (size_t i : todo) done(i, run_file(files[i], o));
    } else {
        run_in_workers(files, todo, o, so.jobs, out, done);
    }
    if (!so.junit_file.empty()) {
        std::vector<Outcome> ordered;
        for (size_t i : todo) ordered.push_back(*results[i]);
        if (!write_junit(so.junit_file, ordered)) {
            out << "FAIL " << so.junit_file << ": cannot write the JUnit report\n";
            ++failed;
        }
    }
    out << passed << " passed, " << failed << " failed\n";
    out.flush();
    return failed ? 1 : 0;
}

}  // namespace scenario

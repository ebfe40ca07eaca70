// A suite: the shard's files, run in this process or in worker processes (class-level values
// are per process, so workers never share them), reported in the order given.
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>

#include "engine/scenario/scenario.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

// A termination signal reached the suite while workers ran.
struct Interrupted {
    int signal;
};

// Results travel from workers as length-prefixed records.
void put(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
// The length goes first so that the reader knows how much to take: "ok" becomes four bytes holding
// 2, then the two letters. Numbers are raw memory, which works because both ends are forks of one
// process.
void put(std::string& out, const std::string& s) {
    put(out, static_cast<uint32_t>(s.size()));
    out += s;
}

// A pipe may take only part of the data, and a signal may interrupt the call, so it goes on until
// everything is written. False means the other end is gone or the write failed.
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

// Blocks until `size` bytes have arrived. End of file counts as failure even after part of the
// data, which is how a worker that died in the middle of a record is noticed.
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

void put_double(std::string& out, double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// The order of the fields is the format, so decode must read exactly the same sequence, including
// the five strings. The file name and run number are not sent; run_suite fills them in from the
// job index.
std::string encode(uint32_t index, const Outcome& o) {
    std::string rec;
    put(rec, index);
    put(rec, o.passed ? 1u : 0u);
    put(rec, static_cast<uint32_t>(o.line));
    put_double(rec, o.seconds);
    put_double(rec, o.played);
    for (const std::string* s : {&o.message, &o.trace, &o.kind, &o.output, &o.journal}) put(rec, *s);
    return rec;
}

// On false, `index` and `o` may be partly filled and must not be used.
bool decode(int fd, uint32_t& index, Outcome& o) {
    uint32_t passed, line;
    if (!read_all(fd, &index, 4) || !read_all(fd, &passed, 4) || !read_all(fd, &line, 4) ||
        !read_all(fd, &o.seconds, sizeof o.seconds) || !read_all(fd, &o.played, sizeof o.played))
        return false;
    o.passed = passed != 0;
    o.line = static_cast<int>(line);
    for (std::string* s : {&o.message, &o.trace, &o.kind, &o.output, &o.journal})
        if (!read_string(fd, *s)) return false;
    return true;
}

// A value of -1 means none or closed, and the cleanup code relies on it to skip a descriptor. `to`
// is closed as soon as there is no more work, while `from` stays open until the end.
struct Worker {
    pid_t pid = -1;
    int to = -1, from = -1;  // index pipe in, result pipe out
    int64_t busy = -1;       // job being run
};

// One run of one file.
struct Job {
    size_t file;
    int run;  // from 1
};

// The handler does nothing but set this flag, since little else is allowed inside a signal
// handler. The loops look at it between steps, and stop_requested shows it to other code.
volatile sig_atomic_t g_stop_signal = 0;
extern "C" void on_stop_signal(int sig) { g_stop_signal = sig; }

// While workers run, a termination signal is caught so they are stopped and the temporary
// folders removed before this process ends by the same signal.
class StopSignals {
public:
    StopSignals() {
        // Clears a signal left over from an earlier suite in the same process, which would
        // otherwise stop this one at once.
        g_stop_signal = 0;
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART is not set, so a signal makes a waiting poll return with EINTR and the loop
        // gets to see the flag.
        for (size_t i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &sa, &old_[i]);
    }
    ~StopSignals() {
        for (size_t i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    }
    // In a new worker: the default actions again.
    static void reset_in_child() {
        // A forked worker inherits the handler, which would only set a flag in its own copy of
        // memory; with the default action the signal ends it.
        for (int s : kSignals) ::signal(s, SIG_DFL);
    }

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    // Must equal the number of entries in kSignals, because it sizes `old_` and bounds the loops
    // that install and restore the handlers.
    static constexpr size_t kCount = 3;
    struct sigaction old_[kCount] {};
};

// The worker's loop: an index in, a result out, until the pipe closes.
[[noreturn]] void worker_main(int in, int out, const std::vector<std::string>& files, const std::vector<Job>& jobs,
                              const Options& o) {
    uint32_t index;
    // The read fails once the parent closes its end, and that is the normal way for a worker to
    // finish. It then leaves through _exit, so exit handlers and stdio buffers copied from the
    // parent are not run or flushed twice.
    while (read_all(in, &index, sizeof index)) {
        Outcome r = run_file(files.at(jobs.at(index).file), o);
        if (!write_all(out, encode(index, r))) break;
    }
    ::_exit(0);
}

// `w` is changed only on success. On failure all pipe ends opened here are closed again and false
// is returned, so the caller can carry on with fewer workers.
bool start_worker(Worker& w, const std::vector<Worker>& others, const std::vector<std::string>& files,
                  const std::vector<Job>& jobs, const Options& o, std::ostream& out) {
    int to[2], from[2];
    if (::pipe(to) != 0) return false;
    if (::pipe(from) != 0) {
        ::close(to[0]);
        ::close(to[1]);
        return false;
    }
    // Text still buffered at the fork would exist in both processes and could come out twice.
    out.flush();
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {to[0], to[1], from[0], from[1]}) ::close(fd);
        return false;
    }
    if (pid == 0) {
        StopSignals::reset_in_child();
        // A worker ends with its parent, however the parent ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between the fork and the prctl call, in which case the death
        // signal would never arrive. A changed parent id reveals that.
        if (::getppid() != parent) ::_exit(1);
        // The other workers' pipes stay with the parent only, so each worker sees its own end.
        for (const Worker& x : others) {
            if (x.to >= 0) ::close(x.to);
            if (x.from >= 0) ::close(x.from);
        }
        ::close(to[1]);
        ::close(from[0]);
        worker_main(to[0], from[1], files, jobs, o);
    }
    ::close(to[0]);
    ::close(from[1]);
    // The parent keeps the writing end for indexes and the reading end for results. The two ends
    // closed above belong to the child; if the parent held on to the result pipe's writing end, it
    // would never see end of file when the worker dies.
    w = Worker{pid, to[1], from[0], -1};
    return true;
}

// Waits for the worker and so also reaps it. The caller closes the worker's pipes first, so a
// worker still waiting for an index sees end of file and exits instead of blocking this call.
std::string stop_reason(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return "its worker process was lost";
    if (WIFSIGNALED(status)) return std::string("its worker process died of signal ") + ::strsignal(WTERMSIG(status));
    return "its worker process ended with status " + std::to_string(WEXITSTATUS(status));
}

void stop_workers(std::vector<Worker>& workers) {
    // All are killed before any is waited for, so they stop together. SIGKILL cannot be caught, so
    // the waits below do not depend on what a scenario is doing.
    for (Worker& w : workers)
        if (w.pid > 0) ::kill(w.pid, SIGKILL);
    for (Worker& w : workers) {
        if (w.to >= 0) ::close(w.to);
        if (w.from >= 0) ::close(w.from);
        if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
        w = Worker{};
    }
}

// Runs every job in up to `count` worker processes; `done` is called in whatever order results
// arrive and answers whether more jobs should start. Fewer workers than asked for is fine: the
// jobs are shared among the ones that could be started, and with none they run here.
void run_in_workers(const std::vector<std::string>& files, const std::vector<Job>& jobs, const Options& o, int count,
                    std::ostream& out, const std::function<bool(size_t, Outcome)>& done) {
    // Writing an index to a worker that has died would raise SIGPIPE and end the whole suite.
    // Ignored, it becomes a failed write. The old action is put back on both ways out.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_pipe {};
    ::sigaction(SIGPIPE, &ignore, &old_pipe);
    std::vector<Worker> workers;
    size_t next = 0, running = 0;
    bool more = true;
    // Gives a worker its next job, or closes its index pipe when nothing is left or no more should
    // start, which lets its loop end.
    auto give = [&](Worker& w) {
        if (!more || next >= jobs.size()) {
            ::close(w.to);
            w.to = -1;
            return;
        }
        uint32_t index = static_cast<uint32_t>(next++);
        // Set before the write, so that if the worker is already dead the job still counts as
        // running and its loss is charged to the right file.
        w.busy = index;
        ++running;
        // A worker that is gone shows on its result pipe below.
        write_all(w.to, std::string(reinterpret_cast<const char*>(&index), sizeof index));
    };
    const size_t wanted = std::min<size_t>(static_cast<size_t>(count), jobs.size());
    // No worker is added after the start loop; a replacement reuses its slot. The pointers in
    // `owners` therefore stay valid through a round.
    workers.reserve(wanted);
    for (size_t i = 0; i < wanted; ++i) {
        Worker w;
        if (!start_worker(w, workers, files, jobs, o, out)) break;
        workers.push_back(w);
    }
    for (Worker& w : workers) give(w);
    // The second half of the condition matters when nothing is running but jobs remain, which
    // happens when no worker could be started or replaced.
    while (running > 0 || (more && next < jobs.size())) {
        if (g_stop_signal) break;
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& w : workers)
            if (w.from >= 0 && w.busy >= 0) {
                fds.push_back({w.from, POLLIN, 0});
                owners.push_back(&w);
            }
        if (fds.empty()) {
            // No worker could be started, or none is left: the rest runs in this process.
            while (more && next < jobs.size() && !g_stop_signal) {
                size_t j = next++;
                more = done(j, run_file(files[jobs[j].file], o));
            }
            break;
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            // A signal ends the wait early; going round again reaches the test of g_stop_signal.
            if (errno == EINTR) continue;
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *owners[i];
            uint32_t index;
            Outcome r;
            // The job is over whether a result or a crash follows, so it is taken off the count
            // before the two cases part.
            --running;
            if (decode(w.from, index, r) && index == w.busy) {
                w.busy = -1;
                // done() stands on the left so that it is called even when `more` is already
                // false; results still arriving after a stop are recorded too. Once false, `more`
                // stays false.
                more = done(index, std::move(r)) && more;
                give(w);
                continue;
            }
            // The worker died inside a scenario: that one fails, a new worker takes the rest.
            Outcome lost;
            lost.kind = "crash";
            // Taken before `w` is reset below, which would erase the job number.
            size_t lost_index = static_cast<size_t>(w.busy);
            ::close(w.from);
            if (w.to >= 0) ::close(w.to);
            lost.message = stop_reason(w.pid);
            // With its descriptors back at -1, the slot is skipped when the replacement closes the
            // other workers' pipes and by the cleanup at the end.
            w = Worker{};
            more = done(lost_index, std::move(lost)) && more;
            if (more && next < jobs.size() && start_worker(w, workers, files, jobs, o, out)) give(w);
        }
    }
    if (g_stop_signal) {
        // Workers may be deep in a scenario and are killed instead of waited for. They are gone,
        // and the SIGPIPE action is back, before the exception leaves.
        stop_workers(workers);
        ::sigaction(SIGPIPE, &old_pipe, nullptr);
        throw Interrupted{g_stop_signal};
    }
    // The index pipe has to be closed before the wait; a worker still reading from it would
    // otherwise never end, and waitpid would hang.
    for (Worker& w : workers) {
        if (w.to >= 0) ::close(w.to);
        if (w.from >= 0) ::close(w.from);
        if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
    }
    ::sigaction(SIGPIPE, &old_pipe, nullptr);
}

// Gives "a.txt:12: message", or "a.txt: message" when the line is 0, as for a crashed worker,
// where no line is known.
std::string failure_line(const Outcome& o) {
    return o.name + (o.line > 0 ? ":" + std::to_string(o.line) : "") + ": " + o.message;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    // An output that does not exist yet cannot be an input, unless both name it alike.
    return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
}

// A folder of this process for the scenarios' data folders, removed however the run ends (or,
// when the process is killed, by the next run's sweep).
class TempRoot {
public:
    // mkdtemp replaces the six X with a unique ending and creates the folder. If that fails,
    // `path_` stays empty and the destructor has nothing to remove.
    TempRoot() {
        std::error_code ec;
        std::string tmpl =
            (fs::temp_directory_path(ec) / ("roboshift-run-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempRoot() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

bool stop_requested() { return g_stop_signal != 0; }

int run_suite(const std::vector<std::string>& files, const SuiteOptions& so, std::ostream& out) {
    return run_suite(files, so, out, out);
}

// Returns 0 when all files that ran passed, 1 when one failed and 2 when an output could not be
// used or written, which takes precedence over 1. After a signal the process normally ends by that
// signal instead of returning.
int run_suite(const std::vector<std::string>& files, const SuiteOptions& so, std::ostream& out, std::ostream& err) {
    std::vector<size_t> todo;
    // Files are dealt out in turn and shard_index counts from 1. With 7 files, 3 shards and index
    // 2, the positions with i % 3 == 1 are taken: 1 and 4. A single shard takes everything,
    // whatever its index.
    size_t count = static_cast<size_t>(std::max(1, so.shard_count));
    for (size_t i = 0; i < files.size(); ++i)
        if (static_cast<int>(i % count) == so.shard_index - 1 || count == 1) todo.push_back(i);
    const int repeat = std::max(1, so.repeat);

    // Outputs are checked and opened before anything runs.
    std::vector<std::pair<std::string, std::string>> outputs;
    if (!so.trace_file.empty()) outputs.emplace_back("--trace", so.trace_file);
    if (!so.junit_file.empty()) outputs.emplace_back("--junit", so.junit_file);
    for (auto& [opt, path] : outputs) {
        // Compares with all files given, not just this shard's, and does so before the opening
        // below, which truncates and would erase a scenario named as an output by mistake.
        for (const std::string& f : files)
            if (same_file(path, f)) {
                err << "roboshift run: " << opt << " " << path << " is also a scenario of this run; nothing was run\n";
                return 2;
            }
    }
    if (outputs.size() == 2 && same_file(so.trace_file, so.junit_file)) {
        err << "roboshift run: --trace and --junit name the same file " << so.trace_file << "; nothing was run\n";
        return 2;
    }
    std::ofstream trace, junit;
    for (auto& [opt, path] : outputs) {
        std::ofstream& f = opt == "--trace" ? trace : junit;
        f.open(path, std::ios::binary | std::ios::trunc);
        if (!f) {
            err << "roboshift run: cannot write " << opt << " " << path << ": " << std::strerror(errno)
                << "; nothing was run\n";
            return 2;
        }
    }

    Options o = so.run;
    // Traces are recorded only when there is a file to write them to.
    o.trace = !so.trace_file.empty();
    sweep_stale_folders();
    // Created only when the caller named no folder. It is optional so that the interrupt path can
    // remove it early, before the signal ends the process without running destructors.
    std::optional<TempRoot> temp;
    if (o.data_dir.empty() && o.temp_root.empty()) {
        temp.emplace();
        o.temp_root = temp->path();
    }

    // The runs of a file stand next to each other: two files run twice give (0,1), (0,2), (1,1),
    // (1,2). A job's place in this list is the index sent to the workers.
    std::vector<Job> jobs;
    for (size_t i : todo)
        for (int k = 1; k <= repeat; ++k) jobs.push_back({i, k});
    // Results by file, one slot per run.
    std::vector<std::vector<std::optional<Outcome>>> results(files.size());
    for (size_t i : todo) results[i].resize(static_cast<size_t>(repeat));
    std::vector<Outcome> reported;
    size_t printed = 0;  // position in todo up to which lines are out
    size_t passed = 0, failed = 0;
    bool stopping = false;
    bool trace_failed = false;

    // One line per file, when all its runs are in (or, once stopping, whatever ran of it).
    auto report = [&](size_t file) {
        // Merges the runs of one file into a single line. Slots are read by run number, not by
        // arrival, so traces and the "first" failure come out the same however the workers were
        // timed.
        auto& runs = results[file];
        Outcome all;
        all.name = files[file];
        all.passed = true;
        size_t bad = 0, ran = 0;
        const Outcome* first_bad = nullptr;
        for (auto& r : runs) {
            if (!r) continue;
            ++ran;
            all.seconds += r->seconds;
            all.played += r->played;
            if (trace.is_open() && !r->trace.empty() && !(trace << r->trace)) trace_failed = true;
            if (!r->passed && ++bad == 1) first_bad = &*r;
        }
        if (ran == 0) return false;
        if (first_bad) {
            double secs = all.seconds;
            // The first failing run supplies the details, and this assignment overwrites the sums,
            // so the total seconds are saved before it and put back after. If runs 2 and 3 of 3
            // fail, the message ends with "(failed in 2 of 3 runs, first in run 2)".
            all = *first_bad;
            all.name = files[file];
            all.seconds = secs;
            if (repeat > 1) {
                all.runs = repeat;
                all.message += " (failed in " + std::to_string(bad) + " of " + std::to_string(ran) + " runs, first in run " +
                               std::to_string(all.run) + ")";
            }
        } else {
            // When all runs passed, only the first one's output is shown, so repeats do not print
            // it again. The slot can be empty if the suite stopped before run 1 came in.
            all.output = runs.front() ? runs.front()->output : std::string();
            all.journal = runs.front() ? runs.front()->journal : std::string();
        }
        out << all.output;
        if (all.passed) {
            ++passed;
            out << "PASS " << all.name << "\n";
        } else {
            ++failed;
            out << "FAIL " << failure_line(all) << "\n";
        }
        reported.push_back(std::move(all));
        return true;
    };
    // Prints finished files in the given order. If the first and third are done but the second is
    // not, only the first is printed; the third follows when the second is in. With `final` set,
    // gaps no longer hold anything back.
    auto flush = [&](bool final) {
        while (printed < todo.size()) {
            auto& runs = results[todo[printed]];
            bool complete = std::all_of(runs.begin(), runs.end(), [](auto& r) { return r.has_value(); });
            if (!complete && !final) break;
            report(todo[printed++]);
        }
        out.flush();
    };
    // Receives each result, from a worker or from this process, and restores the name and run
    // number that the record does not carry. False tells the caller to start no further jobs.
    auto done = [&](size_t job, Outcome r) {
        const Job& j = jobs[job];
        r.name = files[j.file];
        r.run = j.run;
        r.runs = repeat;
        if (!r.passed && so.fail_fast) stopping = true;
        results[j.file][static_cast<size_t>(j.run - 1)] = std::move(r);
        flush(false);
        return !stopping;
    };
    try {
        // Lives inside the try block, so the earlier signal actions are already restored when the
        // catch block below sets the default one.
        StopSignals stop_signals;
        if (so.jobs <= 1 || jobs.size() <= 1) {
            for (size_t j = 0; j < jobs.size() && !stopping; ++j) {
                Outcome r = run_file(files[jobs[j].file], o);
                // The signal may have cut this run short, so its result is dropped instead of
                // being reported as a failure.
                if (g_stop_signal) throw Interrupted{g_stop_signal};
                done(j, std::move(r));
            }
        } else {
            run_in_workers(files, jobs, o, so.jobs, out, done);
        }
    } catch (const Interrupted& i) {
        // Reports what had finished, then removes the temporary folder. Both must come before
        // raise(), which normally ends the process. Ending by the signal itself lets the calling
        // process see the real cause; the return is reached only if raise() does not end it.
        flush(true);
        temp.reset();
        err << "roboshift run: stopped by signal " << ::strsignal(i.signal) << "\n";
        ::signal(i.signal, SIG_DFL);
        ::raise(i.signal);
        return 128 + i.signal;
    }
    flush(true);
    int status = failed ? 1 : 0;
    size_t not_run = 0;
    for (size_t i : todo)
        if (std::none_of(results[i].begin(), results[i].end(), [](auto& r) { return r.has_value(); })) ++not_run;
    if (not_run) out << "stopped at the first failure: " << not_run << " not run\n";
    // The stream buffers, so a full disk may show only when it is flushed. Errors from the single
    // writes were noted in `trace_failed`.
    if (trace.is_open() && (trace_failed || !trace.flush())) {
        err << "roboshift run: cannot write --trace " << so.trace_file << ": " << std::strerror(errno) << "\n";
        status = 2;
    }
    if (junit.is_open()) {
        junit << junit_xml(reported);
        if (!junit.flush()) {
            err << "roboshift run: cannot write --junit " << so.junit_file << ": " << std::strerror(errno) << "\n";
            status = 2;
        }
        junit.close();
    }
    out << passed << " passed, " << failed << " failed\n";
    out.flush();
    // Tested after the flush, so a report that could not be delivered, for example to a closed
    // pipe or a full disk, is not returned as success.
    if (!out) {
        err << "roboshift run: cannot write the report: " << std::strerror(errno) << "\n";
        status = 2;
    }
    return status;
}

}  // namespace scenario

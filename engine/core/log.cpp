/*
 * Sends each log line to the calling thread's journal, then to the installed sink or, for errors
 * without one, to standard error. It also implements the journal: entries guarded by a mutex, and
 * a thread-local pointer that a JournalBinding redirects for its lifetime.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

#include "engine/core/journal.h"

namespace engine::log {
namespace {
std::mutex sink_mutex;
// Created on first use, so logging works even during static initialisation.
Sink& sink() {
    static Sink s;
    return s;
}
void emit(Level level, std::string_view line) {
    journal().add(level == Level::Debug ? JournalKind::Log : JournalKind::Error, std::string(line));
    // The sink runs with this lock held and the mutex is not recursive, so a sink must not log or
    // call set_sink itself.
    std::lock_guard lock(sink_mutex);
    if (sink()) {
        sink()(level, line);
    } else if (level == Level::Error) {
        // A string_view need not end in a null character, hence the explicit length.
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(line.size()), line.data());
    }
}
}  // namespace

void debug(std::string_view line) { emit(Level::Debug, line); }
void error(std::string_view line) { emit(Level::Error, line); }
void set_sink(Sink s) {
    std::lock_guard lock(sink_mutex);
    sink() = std::move(s);
}

}  // namespace engine::log

namespace engine {

void Journal::add(JournalKind kind, std::string text, uint64_t object) {
    std::lock_guard lock(mutex_);
    entries_.push_back(JournalEntry{kind, std::move(text), object, frame_.load(std::memory_order_relaxed)});
}
std::vector<JournalEntry> Journal::since(size_t from) const {
    std::lock_guard lock(mutex_);
    if (from >= entries_.size()) return {};
    return {entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end()};
}
size_t Journal::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
void Journal::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}
namespace {
thread_local Journal* t_bound = nullptr;
}  // namespace

Journal& journal() {
    if (t_bound) return *t_bound;
    thread_local Journal j;
    return j;
}

JournalBinding::JournalBinding(Journal& j) : previous_(t_bound) { t_bound = &j; }
// Restoring the previous pointer lets bindings nest, provided they end in reverse order on the
// thread that made them.
JournalBinding::~JournalBinding() { t_bound = previous_; }

}  // namespace engine

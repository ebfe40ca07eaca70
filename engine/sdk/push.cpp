/*
 * Runs push callbacks on short-lived worker threads while the caller either waits or carries on.
 * Token and message deliveries copy the handler list under mutex_, then call the handlers from a
 * worker that is joined before returning. A dependency check is joined at once when deterministic;
 * otherwise its thread goes into workers_, where reap() or settle() later joins it.
 */
#include "engine/sdk/push.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/subsystem.h"

namespace engine::sdk {
namespace {

// An exception that leaves a std::thread function ends the process, so handler calls go through
// here and the remaining handlers still run.
template <class Fn>
void guarded(const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log::errorf("Error in push {} handler: {}", what, e.what());
    } catch (...) {
        log::errorf("Error in push {} handler: unknown error", what);
    }
}

}  // namespace

// Keys and values go in unescaped and duplicates are kept: a=1, a=2 gives {a: 1, a: 2}.
std::string format_push_data(const PushData& data) {
    std::string out = "{";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) out += ", ";
        out += data[i].first;
        out += ": ";
        out += data[i].second;
    }
    out += "}";
    return out;
}

SimulatedPush::SimulatedPush(bool deterministic) : deterministic_(deterministic) {}

// Background checks use this object's members, and destroying a joinable std::thread terminates
// the process.
SimulatedPush::~SimulatedPush() { settle(); }

template <class Fn>
void SimulatedPush::run_on_worker_and_wait(Fn&& fn) {
    std::thread worker([binding = WorkerBinding(), fn = std::forward<Fn>(fn)]() mutable {
        WorkerBinding::Entered entered(binding);
        fn();
    });
    worker.join();
}

void SimulatedPush::check_dependencies(StatusHandler done) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([this, done = std::move(done), finished, binding = WorkerBinding()] {
        WorkerBinding::Entered entered(binding);
        if (!deterministic_) {
            std::unique_lock lock(hold_mutex_);
            hold_cv_.wait(lock, [this] { return !held_; });
        }
        // Read after the hold ends, so a status set while the check was held is the one reported.
        int status = status_.load();
        if (done) guarded("dependency check", [&] { done(status); });
        finished->store(true);
    });
    if (deterministic_) {
        worker.join();
        return;
    }
    std::lock_guard lock(workers_mutex_);
    workers_.push_back({std::move(worker), std::move(finished)});
}

uint64_t SimulatedPush::subscribe_token(TokenHandler handler) {
    std::lock_guard lock(mutex_);
    uint64_t id = next_id_++;
    // A delivery copies the shared pointer, so a handler unsubscribed midway stays alive and still
    // gets that event.
    token_handlers_.emplace_back(id, std::make_shared<TokenHandler>(std::move(handler)));
    return id;
}

uint64_t SimulatedPush::subscribe_message(MessageHandler handler) {
    std::lock_guard lock(mutex_);
    uint64_t id = next_id_++;
    message_handlers_.emplace_back(id, std::make_shared<MessageHandler>(std::move(handler)));
    return id;
}

void SimulatedPush::unsubscribe(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(token_handlers_, [id](const auto& h) { return h.first == id; });
    std::erase_if(message_handlers_, [id](const auto& h) { return h.first == id; });
}

void SimulatedPush::deliver_token(const std::string& token) {
    std::vector<std::shared_ptr<TokenHandler>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : token_handlers_) targets.push_back(h);
    }
    // mutex_ is released by now, so a handler can subscribe or unsubscribe without deadlock.
    run_on_worker_and_wait([&] {
        for (const auto& h : targets)
            if (*h) guarded("token", [&] { (*h)(token); });
    });
}

void SimulatedPush::deliver_message(const PushMessage& message) {
    std::vector<std::shared_ptr<MessageHandler>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, h] : message_handlers_) targets.push_back(h);
    }
    run_on_worker_and_wait([&] {
        for (const auto& h : targets)
            if (*h) guarded("message", [&] { (*h)(message); });
    });
}

void SimulatedPush::hold_checks(bool on) {
    {
        std::lock_guard lock(hold_mutex_);
        held_ = on;
    }
    if (!on) hold_cv_.notify_all();
}

size_t SimulatedPush::subscriptions() const {
    std::lock_guard lock(mutex_);
    return token_handlers_.size() + message_handlers_.size();
}

void SimulatedPush::settle() {
    // Let go first, or the joins below would wait forever on a held check.
    hold_checks(false);
    std::vector<Worker> all;
    {
        std::lock_guard lock(workers_mutex_);
        all.swap(workers_);
    }
    for (auto& w : all) w.thread.join();
}

void SimulatedPush::reap() {
    std::vector<Worker> finished;
    {
        std::lock_guard lock(workers_mutex_);
        // Running checks move to the front, finished ones behind split: running, done, running,
        // done leaves two in workers_ and joins two.
        auto split = std::partition(workers_.begin(), workers_.end(),
                                    [](const Worker& w) { return !w.finished->load(); });
        std::move(split, workers_.end(), std::back_inserter(finished));
        workers_.erase(split, workers_.end());
    }
    for (auto& w : finished) w.thread.join();
}

void SimulatedPush::reset() {
    // Comes before mutex_ is taken, since a check's handler may need it to subscribe. next_id_
    // keeps counting, so an old id does not match a new handler.
    settle();
    std::lock_guard lock(mutex_);
    token_handlers_.clear();
    message_handlers_.clear();
    status_ = kPushAvailable;
}

}  // namespace engine::sdk

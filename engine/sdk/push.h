// The push-messaging client as the game sees it, and a simulated client.
//
// Like the real client, it answers on its own threads: the dependency check completes on a
// worker thread, and token and message events are raised on one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine::sdk {

using PushData = std::vector<std::pair<std::string, std::string>>;  // in the order sent

struct PushMessage {
    std::string from;                  // the sender
    PushData data;                     // text data values
    bool notification_opened = false;  // the user opened it by tapping its notification
};

// "{key: value, key2: value2}"; "{}" when empty.
std::string format_push_data(const PushData& data);

inline constexpr int kPushAvailable = 0;

class PushClient {
  public:
    using StatusHandler = std::function<void(int status)>;
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const PushMessage& message)>;

    virtual ~PushClient() = default;
    // Checks (and would fix) what the client needs; `done` runs on a worker thread with the
    // status, kPushAvailable when the client can be used.
    virtual void check_dependencies(StatusHandler done) = 0;
    // Handlers run on the client's thread. Ids are shared by both kinds.
    virtual uint64_t subscribe_token(TokenHandler handler) = 0;
    virtual uint64_t subscribe_message(MessageHandler handler) = 0;
    virtual void unsubscribe(uint64_t id) = 0;
};

// Deterministic (scenario runs): a dependency check has completed, with the status last given,
// before check_dependencies returns, so its work lands in the frame that started it. Otherwise
// it completes in the background; settle() waits for it.
// deliver_token and deliver_message raise their event on a worker thread and return once every
// handler has run. An error escaping a handler is written to the error log.
class SimulatedPush : public PushClient {
  public:
    explicit SimulatedPush(bool deterministic = true);
    ~SimulatedPush() override;
    SimulatedPush(const SimulatedPush&) = delete;
    SimulatedPush& operator=(const SimulatedPush&) = delete;

    void check_dependencies(StatusHandler done) override;
    uint64_t subscribe_token(TokenHandler handler) override;
    uint64_t subscribe_message(MessageHandler handler) override;
    void unsubscribe(uint64_t id) override;

    // Scenario controls.
    void set_status(int status) { status_ = status; }
    void deliver_token(const std::string& token);
    void deliver_message(const PushMessage& message);

    // Waits for every dependency check started so far. Call with no client lock held, from
    // outside any handler.
    void settle();
    // Joins the checks that have finished, without waiting (once a frame).
    void reap();
    // Waits for pending work, then drops handlers and the status.
    void reset();

    // For tests of what happens while a check is under way: while held, a background check waits
    // before it completes (a deterministic check completes before check_dependencies returns, so
    // is never held). settle(), reset() and the destructor let go first.
    void hold_checks(bool on);
    // Handlers of both kinds subscribed now.
    size_t subscriptions() const;

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    template <class Fn>
    void run_on_worker_and_wait(Fn&& fn);

    std::atomic<int> status_{kPushAvailable};
    bool deterministic_;
    std::mutex hold_mutex_;
    std::condition_variable hold_cv_;
    bool held_ = false;
    mutable std::mutex mutex_;
    std::vector<std::pair<uint64_t, std::shared_ptr<TokenHandler>>> token_handlers_;
    std::vector<std::pair<uint64_t, std::shared_ptr<MessageHandler>>> message_handlers_;
    uint64_t next_id_ = 1;
    std::mutex workers_mutex_;
    std::vector<Worker> workers_;
};

}  // namespace engine::sdk

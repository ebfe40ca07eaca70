// The analytics client as the game sees it, and a simulated client.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdk {

class AnalyticsClient {
  public:
    virtual ~AnalyticsClient() = default;
    // Sends an event that has a name and nothing else. Safe from any thread.
    virtual void log_event(std::string_view name) = 0;
};

// Accepts every event: records it in the journal (JournalKind::Analytics) and appends a JSON line
// {"event": NAME, "time": ISO-8601 UTC} to its file. While the failure mode is on, log_event
// throws "simulated analytics failure" and records nothing; an event that cannot be written to
// the file is not accepted either (the error names the file).
class SimulatedAnalytics : public AnalyticsClient {
  public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // The file is created on the first event.
    explicit SimulatedAnalytics(std::filesystem::path file);
    ~SimulatedAnalytics() override;
    SimulatedAnalytics(const SimulatedAnalytics&) = delete;
    SimulatedAnalytics& operator=(const SimulatedAnalytics&) = delete;

    void log_event(std::string_view name) override;

    void set_fail(bool on) { fail_ = on; }
    // Events accepted since the start or the last reset, in order.
    std::vector<std::string> events() const;
    // Drops the failure mode and the accepted events; the file keeps its lines.
    void reset();
    const std::filesystem::path& file() const { return path_; }

  private:
    std::filesystem::path path_;
    std::atomic<bool> fail_{false};
    mutable std::mutex mutex_;
    std::FILE* out_ = nullptr;
    std::vector<std::string> events_;
};

}  // namespace engine::sdk

/*
 * Stamps each named event with the UTC time, appends it to a file as one JSON line, and only then
 * counts it as accepted in the in-memory list and the journal. One mutex covers the file handle
 * and the list; the failure switch is atomic and is read before anything else.
 */
#include "engine/sdk/analytics.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/journal.h"

namespace engine::sdk {

SimulatedAnalytics::SimulatedAnalytics(std::filesystem::path file) : path_(std::move(file)) {}

SimulatedAnalytics::~SimulatedAnalytics() {
    if (out_) std::fclose(out_);
}

void SimulatedAnalytics::log_event(std::string_view name) {
    if (fail_) throw std::runtime_error("simulated analytics failure");
    auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    nlohmann::json line = {{"event", std::string(name)}, {"time", fmt::format("{:%FT%T}Z", now)}};
    // Names are the game's texts; replace bytes that are not UTF-8 rather than refuse the event.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::lock_guard lock(mutex_);
    if (!out_) {
        out_ = std::fopen(path_.c_str(), "ae");
        if (!out_)
            throw std::runtime_error(
                fmt::format("cannot write analytics file {}: {}", path_.string(), std::strerror(errno)));
    }
    // Flushed for each event, so a write error shows up here and throws before the event reaches
    // events_ or the journal.
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)
        throw std::runtime_error(
            fmt::format("cannot write analytics file {}: {}", path_.string(), std::strerror(errno)));
    events_.emplace_back(name);
    journal().add(JournalKind::Analytics, std::string(name));
}

std::vector<std::string> SimulatedAnalytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void SimulatedAnalytics::reset() {
    fail_ = false;
    // out_ stays open, so events after a reset append to the same file.
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace engine::sdk

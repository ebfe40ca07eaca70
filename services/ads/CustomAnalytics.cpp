/*
 * Builds event names from level texts and sends them through send_guarded, which keeps exceptions
 * from the SDK away from the caller. Level events join their kind, level and number with
 * underscores. The success lines are passed in as a callable that runs after log_event, so when
 * the send throws they are missing and an error line stands in their place.
 */
#include "services/ads/CustomAnalytics.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "engine/api.h"
#include "engine/sdk/sdk.h"

namespace game {
namespace {

std::string type_name(const std::type_info& t) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : t.name();
}

// Sends `event`, then writes `after`, inside one guarded block.
template <class After>
void send_guarded(const std::string& event, After after) {
    // The callables capture locals by reference; that holds because `after` runs before this
    // returns and is not kept.
    try {
        engine::sdk::analytics().log_event(event);
        after();
    } catch (const std::exception& e) {
        // typeid on a reference yields the thrown object's own class, so a std::runtime_error is
        // named as such and not as std::exception.
        engine::log::debug("Analytics: Error in Analytics: " + type_name(typeid(e)) + ": " + e.what());
    } catch (...) {
        engine::log::debug("Analytics: Error in Analytics: unknown error");
    }
}

}  // namespace

// Works on its own copy and changes just the space character; tabs and other white space stay.
std::string CustomAnalytics::underscored(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

void CustomAnalytics::logLevelStarted(std::string level, std::string levelNo) {
    // Outside the guarded block, so it is written even when the send fails.
    engine::log::debug("level  " + level);
    send_guarded("level_started_" + level + "_" + levelNo, [&] {
        engine::log::debug("Analytics: level_started" + level + "_" + levelNo);
        engine::log::debug("Analytics: logLevelStarted:" + level + ":" + levelNo);
    });
}

void CustomAnalytics::logLevelStarted(std::string world, std::string level, std::string levelNo) {
    // Just the level is underscored: "Ice Land" with "3" gives "level_started_Ice_Land_3", and a
    // space in levelNo would stay.
    std::string l = underscored(std::move(level));
    send_guarded("level_started_" + l + "_" + levelNo,
                 [&] { engine::log::debug("Analytics: level_started" + l + "_" + levelNo); });
}

void CustomAnalytics::logLevelFailed(std::string level, std::string levelNo) {
    std::string event = "level_failed_" + underscored(std::move(level)) + "_" + levelNo;
    send_guarded(event, [&] { engine::log::debug("Analytics: " + event); });
}

void CustomAnalytics::logLevelFailed(std::string world, std::string level, std::string levelNo) {
    std::string l = underscored(std::move(level));
    std::string event = "level_failed_" + l + "_" + levelNo;
    send_guarded(event, [&] {
        engine::log::debug("Analytics: " + event);
        // The world shows up in this debug line but not in the event name.
        engine::log::debug("Analytics: logLevelFailed:" + world + ":" + l + ":" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(std::string level, std::string levelNo) {
    std::string event = "level_completed_" + underscored(std::move(level)) + "_" + levelNo;
    send_guarded(event, [&] { engine::log::debug("Analytics: " + event); });
}

void CustomAnalytics::logLevelCompleted(std::string world, std::string level, std::string levelNo) {
    // Passed on raw, since the two-argument form does the underscoring.
    logLevelCompleted(std::move(level), std::move(levelNo));
}

void CustomAnalytics::logDesignEvent(std::string eventName) {
    std::string event = underscored(std::move(eventName));
    send_guarded(event, [&] { engine::log::debug("Analytics: " + event); });
}

void CustomAnalytics::logNotificationOpened(std::string level) {
    engine::log::debug("level  " + level);
    // Spaces stay: "Daily Gift" gives "Open_Daily Gift".
    std::string event = "Open_" + level;
    send_guarded(event, [&] { engine::log::debug("Analytics: " + event); });
}

RS_REFLECT(CustomAnalytics) {
    using Two = void (*)(std::string, std::string);
    using Three = void (*)(std::string, std::string, std::string);
    r.abstract();
    // Overloaded names need the cast to pick which address is taken; the pair then shares one
    // registered name and differs in parameter count.
    r.static_op("logLevelStarted", static_cast<Two>(&CustomAnalytics::logLevelStarted));
    r.static_op("logLevelStarted", static_cast<Three>(&CustomAnalytics::logLevelStarted));
    r.static_op("logLevelFailed", static_cast<Two>(&CustomAnalytics::logLevelFailed));
    r.static_op("logLevelFailed", static_cast<Three>(&CustomAnalytics::logLevelFailed));
    r.static_op("logLevelCompleted", static_cast<Two>(&CustomAnalytics::logLevelCompleted));
    r.static_op("logLevelCompleted", static_cast<Three>(&CustomAnalytics::logLevelCompleted));
    r.static_op("logDesignEvent", &CustomAnalytics::logDesignEvent);
    r.static_op("logNotificationOpened", &CustomAnalytics::logNotificationOpened);
}

}  // namespace game

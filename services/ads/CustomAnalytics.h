// Game moments turned into analytics events (a name, never parameters), each with its debug lines.
// Every operation is class-level, stateless and safe from any thread (the push client raises its
// events on its own). A failure to send is logged and swallowed: the game never sees it.
#pragma once

#include <string>

#include "engine/api.h"

namespace game {

// A holder of class-level operations, never instantiated (a component type only so that scenes
// and scenarios reach the operations through the registry).
class CustomAnalytics final : public engine::Component {
public:
    // The only one that keeps spaces as they are.
    static void logLevelStarted(std::string level, std::string levelNo);
    static void logLevelStarted(std::string world, std::string level, std::string levelNo);
    static void logLevelFailed(std::string level, std::string levelNo);
    static void logLevelFailed(std::string world, std::string level, std::string levelNo);
    static void logLevelCompleted(std::string level, std::string levelNo);
    static void logLevelCompleted(std::string world, std::string level, std::string levelNo);
    static void logDesignEvent(std::string eventName);
    static void logNotificationOpened(std::string level);

    // `text` with every space replaced by an underscore.
    static std::string underscored(std::string text);

private:
    CustomAnalytics() = default;
};

}  // namespace game

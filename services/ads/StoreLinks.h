// Store buttons wired to the facade, the button that goes back to the first scene, and the
// game's store and feedback-mail settings with their utility operations.
#pragma once

#include <string>

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

// Before its first frame, adds the facade's MoreApps to its own button's listeners (none when
// there is no facade then).
class MoreGames : public engine::Behaviour {
  public:
    engine::Ref<engine::Button> MoreAppsButton;

    void start() override;
};

class RateUS : public engine::Behaviour {
  public:
    engine::Ref<engine::Button> RateUSButton;

    void start() override;
};

class MiniGameIndex : public engine::Behaviour {
  public:
    void LoadScene();  // the first scene of the build
};

// A holder of class-level settings and operations, never instantiated. The settings are fixed
// when one of its operations first needs them (the package name comes from the platform).
class AGameUtils final : public engine::Component {
  public:
    static inline thread_local std::string PRODUCT_NAME;
    static inline thread_local std::string PACKAGE_NAME;
    static inline thread_local std::string EMAIL_VERSION = "1.0";
    static inline thread_local std::string EMAIL_ID;
    static inline thread_local std::string MORE_APPS_DN;  // publisher name of the more-apps link
    // Whether PACKAGE_NAME has been taken from the platform yet.
    static inline thread_local bool settled = false;

    // The privacy-text cipher's pass phrase: the build's one setting, never a copy of it.
    static const std::string& Cipher_Passwords();

    static void rateUsLink();
    static void moreAppsLink();
    // Through the Android feedback-mail plug-in; off Android the bridge's error reaches the caller.
    static void SendFeedbackMail();

    static void settle();

  private:
    AGameUtils() = default;
};

}  // namespace game

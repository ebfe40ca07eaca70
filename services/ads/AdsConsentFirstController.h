// The first scene's flow: the splash picture and, until the player has agreed, the two consent
// pages (box unticked, box ticked), then the big banner and, 6 s of game time later, the main
// menu. The decision is kept in the settings store under "ConsentAd" (0: none or withdrawn, 1:
// agreed). The pictures come from packaged files named after the stored "GameId".
#pragma once

#include <string>

#include "engine/api.h"

namespace game {

class AdsConsentFirstController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> consentad_untickpanel;  // first page; carries an image
    engine::Ref<engine::GameObject> consenttad_tickpanel;   // second page; carries an image
    engine::Ref<engine::GameObject> UserSplash;             // carries an image
    std::string imagePath1;  // the first consent picture's address
    std::string imagePath2;  // the splash picture's, then the second consent picture's address

    static constexpr const char* kConsentKey = "ConsentAd";
    static constexpr float kMenuDelay = 6.f;  // game seconds from the banner to the main menu
    static constexpr int kMainMenuBuildIndex = 1;

    void start() override;

    // Buttons of the consent pages.
    void On_tickbutton();
    void On_Untickbutton();
    void On_consentokbutton();
    // Buttons that change the decision elsewhere: nothing but the stored value.
    void On_withdraw();
    void On_consentokMainbutton();

private:
    void load_splash();
    // Each call is a wait of its own: two OK presses load the menu twice.
    engine::Routine main_menu_wait();
};

}  // namespace game

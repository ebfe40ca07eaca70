// The main menu (build index 1, "MainMenu3_389"): play leads to the next scene in build order, more
// apps and rate open store pages through the ads facade, exit and the back key open the exit
// dialog whose "yes" quits.
#pragma once

#include <memory>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game {

class MainMenu_389 : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> dialogexit;
    engine::Ref<engine::GameObject> play;
    engine::Ref<engine::GameObject> feedback;  // the rate button
    engine::Ref<engine::GameObject> exitbt;
    engine::Ref<engine::GameObject> playerobj1;
    engine::Ref<engine::GameObject> playerobj2;
    std::shared_ptr<engine::AudioClip> buttonSound;
    // Game-wide, never cleared: set by the first back-key press, which therefore only clicks; every
    // later press (in this run, whatever scenes came between) opens the exit dialog.
    static inline thread_local bool ads = false;

    void awake() override;
    void update() override;

    void Play();
    void MoreApps();
    void FeedBack();
    void Exit();
    void ButtonYes();
    void ButtonNo();

private:
    engine::Routine play_after_click();
    void click();
    void show_menu(bool on);
};

}  // namespace game

/*
 * Handles the main menu's buttons, the back key and the exit dialog. Most buttons report an
 * analytics event, click and then act, while Play delays its scene change by a second in a
 * routine. The dialog can be opened by Exit or by the back key, and ButtonNo closes it and
 * restores the menu in either case.
 */
#include "game/menus/MainMenu_389.h"

#include <string>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "game/menus/screens.h"
#include "services/ads/CustomAnalytics.h"
#include "services/ads/ZelvaneAds.h"

namespace game {
namespace {

// The event text is passed on exactly as given, so the trailing space in names such as "Play " is
// part of what is reported.
void send(const char* event) { CustomAnalytics::logLevelStarted(event, "MainMenu"); }

}  // namespace

// Entering the menu from a paused or finished mission must not leave the game stopped.
void MainMenu_389::awake() { engine::time::set_time_scale(1); }

void MainMenu_389::update() {
    if (!engine::input::key_down("Escape")) return;
    click();
    if (ads) {
        dialogexit->set_active(true);
        // Only the three buttons are hidden on this path; playerobj1 and playerobj2 stay as they
        // are, unlike in Exit().
        play->set_active(false);
        feedback->set_active(false);
        exitbt->set_active(false);
    }
    ads = true;
}

// Not guarded: each press starts its own routine, and the first one's load wins.
void MainMenu_389::Play() {
    send("Play ");
    click();
    start_routine(play_after_click(), "play");
    engine::log::debug(std::to_string(engine::scene::active_build_index()));
}

engine::Routine MainMenu_389::play_after_click() {
    // The build index is read after this wait, so the target is one past whichever scene is active
    // at that moment.
    co_await engine::wait_seconds(1);
    engine::scene::load(engine::scene::active_build_index() + 1);
}

// With no facade in the scene the store page is skipped; the event and the click still happen.
void MainMenu_389::MoreApps() {
    send("More ");
    // The local pointer hides the static bool of the same name, which update() uses for the back
    // key.
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->MoreApps();
    click();
}

void MainMenu_389::FeedBack() {
    send("Rate ");
    if (ZelvaneAds* ads = ZelvaneAds::Instance()) ads->RateUs();
    click();
}

void MainMenu_389::Exit() {
    send("Exit ");
    click();
    dialogexit->set_active(true);
    show_menu(false);
}

void MainMenu_389::ButtonYes() {
    send("Exit_Yes");
    click();
    engine::platform::app().quit();
}

void MainMenu_389::ButtonNo() {
    send("Exit_No");
    click();
    dialogexit->set_active(false);
    show_menu(true);
}

void MainMenu_389::click() { menus::play_click(*this, buttonSound); }

// Switches all five objects together, so ButtonNo also brings back the three that the back key
// hid; for the other two, turning them on again then changes nothing.
void MainMenu_389::show_menu(bool on) {
    play->set_active(on);
    feedback->set_active(on);
    exitbt->set_active(on);
    playerobj2->set_active(on);
    playerobj1->set_active(on);
}

RS_REFLECT(MainMenu_389) {
    r.field("dialogexit", &MainMenu_389::dialogexit);
    r.field("play", &MainMenu_389::play);
    r.field("feedback", &MainMenu_389::feedback);
    r.field("exitbt", &MainMenu_389::exitbt);
    r.field("playerobj1", &MainMenu_389::playerobj1);
    r.field("playerobj2", &MainMenu_389::playerobj2);
    r.field("buttonSound", &MainMenu_389::buttonSound);
    r.static_field("ads", [] { return &MainMenu_389::ads; });
    r.op("Play", &MainMenu_389::Play);
    r.op("MoreApps", &MainMenu_389::MoreApps);
    r.op("FeedBack", &MainMenu_389::FeedBack);
    r.op("Exit", &MainMenu_389::Exit);
    r.op("ButtonYes", &MainMenu_389::ButtonYes);
    r.op("ButtonNo", &MainMenu_389::ButtonNo);
}

}  // namespace game

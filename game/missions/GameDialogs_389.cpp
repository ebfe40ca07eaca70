/*
 * Runs the dialogs of a level and the state they share with the rest of the scene. A dialog sets
 * startmission_389::again, which keeps the back key from pausing, and
 * TimeController_389::isGamePaused or the time scale, which hold the countdown or the game.
 * Success and failure also share diaCalled, so the first of them to open shuts out the other.
 * Success stores progress under the current level index; the buttons then resume, reload the scene
 * or leave for the menu.
 */
#include "game/missions/GameDialogs_389.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/api.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "game/missions/GlobalScripts.h"
#include "game/missions/TimeController_389.h"
#include "game/missions/lookup.h"
#include "game/missions/startmission_389.h"
#include "services/ads/CustomAnalytics.h"

namespace game {
namespace {

// A key that was never stored reads as 0, which the progress rules below treat as a real value.
int32_t stored(const char* key) { return engine::platform::prefs().get_int(key, 0); }
void store(const char* key, int32_t value) { engine::platform::prefs().set_int(key, value); }

}  // namespace

void GameDialogs_389::start() {
    // The time scale outlives a scene load, so a scene reloaded from a dialog that froze the game
    // would otherwise start frozen.
    engine::time::set_time_scale(1);
    diaCalled = false;
}

void GameDialogs_389::update() {
    // While the time scale is 0, neither the sum nor the line is touched, so the last recorded
    // time stays on screen.
    if (engine::time::time_scale() != 0) {
        mtime += engine::time::delta();
        timeGame = engine::saturate_int(mtime);
        // Written in place: the line keeps its room from frame to frame, so the frame allocates nothing.
        char line[48];
        // snprintf returns the length it wanted to write, or a negative number on error, so the
        // next line limits it to 0..47 before using it as a size. For an mtime of 12.9 the line
        // reads "Time recorded: 12 Sec".
        const int n = std::snprintf(line, sizeof line, "Time recorded: %d Sec", static_cast<int>(timeGame));
        finalTime->text.assign(line, static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(sizeof line) - 1))));
    }
    if (engine::input::key_down("Escape")) {
        play(buttonSound);
        // A pause or result dialog has already set this flag, so the key then only makes its sound
        // and cannot open the pause dialog on top.
        if (!startmission_389::again) {
            TimeController_389::isGamePaused = true;
            btn_Paused->set_active(false);
            Dia_Paused(true);
            engine::time::set_time_scale(0);
            startmission_389::again = true;
            GameControls->set_active(false);
        }
    }
}

void GameDialogs_389::ClearUI() {
    GameControls->set_active(false);
    btn_Paused->set_active(false);
    timebg->set_active(false);
    rcccanvas->set_active(false);
}

void GameDialogs_389::ShowUI() {
    btn_Paused->set_active(true);
    timebg->set_active(true);
    GameControls->set_active(true);
}

void GameDialogs_389::ShowAdd() { btn_Paused->set_active(false); }

void GameDialogs_389::PlayGame() {
    DirectionPanal->set_active(false);
    DialogMission->set_active(true);
}

// Both values of a freeze the game, set startmission_389::again and hide timebg, so closing the
// dialog with false does not resume play by itself; Btn_Resume does the rest. rcccanvas ends up
// hidden in both cases, because ClearUI switches it off again when a is true.
void GameDialogs_389::Dia_Paused(bool a) {
    play(buttonSound);
    send("GamePlay_Pause_Level");
    startmission_389::again = true;
    timebg->set_active(false);
    engine::time::set_time_scale(0);
    paused->set_active(a);
    rcccanvas->set_active(a);
    if (a) ClearUI();
}

void GameDialogs_389::Btn_Resume() {
    play(buttonSound);
    // Must come before the lines below: it sets the time scale to 0 and the again flag to true,
    // which they reverse.
    Dia_Paused(false);
    btn_Paused->set_active(true);
    TimeController_389::isGamePaused = false;
    engine::time::set_time_scale(1);
    startmission_389::again = false;
    ShowUI();
    missions::component_on<engine::AudioSource>(missions::main_camera()).play();
}

// The event and the first log lines go out on every call. What follows the diaCalled test runs at
// most once per scene, and not at all after a failure.
void GameDialogs_389::Dia_Success() {
    send("GamePlay_Success_Level");
    engine::log::debug("misionsucess");
    engine::log::debug("Tank2" + std::to_string(stored("Tank2")));
    engine::log::debug("CurrLevelIndex" + std::to_string(GlobalScripts::CurrLevelIndex));
    if (diaCalled) return;
    startmission_389::again = true;
    diaCalled = true;
    ClearUI();
    TimeController_389::isGamePaused = true;
    play(lvlComplete);
    success->set_active(true);
    ShowAdd();
    store_progress();
    timebg->set_active(false);
    btn_Paused->set_active(false);
    GameControls->set_active(false);
    engine::log::debug(std::to_string(stored("Cash")));
    engine::time::set_time_scale(0);
}

// Every read is a fresh get: the order of reads and writes is part of the behaviour.
void GameDialogs_389::store_progress() {
    const int32_t i = GlobalScripts::CurrLevelIndex;
    // Moves Tank1 on only when the level just won is the newest one open. Winning index 2 with
    // Tank1 at 3 stores 4; replaying index 0 with Tank1 at 4 changes nothing.
    if (i >= 0 && i <= 3 && stored("Tank1") == i + 1) store("Tank1", i + 2);
    engine::log::debug("levelopen" + std::to_string(stored("LevelOpen")));
    if (i == 4) {
        // Accepts 4 as well as 5, so the last level of this group completes it even if index 3 was
        // not won.
        if (stored("Tank1") >= 4) store("Tank1", 6);
        engine::log::debug("levelopenbefore" + std::to_string(stored("LevelOpen")));
        // Raises LevelOpen to 2 but leaves a 3 alone, so replaying this level does not take back
        // later progress.
        if (stored("LevelOpen") <= 2) store("LevelOpen", 2);
    }
    engine::log::debug("levelopenafter" + std::to_string(stored("LevelOpen")));
    if (i >= 5 && i <= 8) {
        engine::log::debug("inCurrLevelIndex" + std::to_string(i));
        // The same step for the second group, counted from index 5: winning index 6 with Tank2 at
        // 2 stores 3.
        if (stored("Tank2") == i - 4) store("Tank2", i - 3);
    }
    // Closes the second group as index 4 closes the first, raising LevelOpen to 3.
    if (i == 9) {
        if (stored("Tank2") >= 4) store("Tank2", 6);
        if (stored("LevelOpen") <= 3) store("LevelOpen", 3);
    }
}

void GameDialogs_389::Dia_Failed() {
    engine::log::debug("misionfail");
    // Shares the flag with Dia_Success, so a failure after a success is ignored. The event below
    // comes after this test and is sent once per scene at most.
    if (diaCalled) return;
    diaCalled = true;
    TimeController_389::isGamePaused = true;
    play(lvlfail);
    timebg->set_active(false);
    GameControls->set_active(false);
    failed->set_active(true);
    send("GamePlay_Fail_Level");
    ShowAdd();
    startmission_389::again = true;
    btn_Paused->set_active(false);
    timebg->set_active(false);
    engine::time::set_time_scale(0);
}

// Stops the countdown through isGamePaused but leaves the time scale as it is, so the scene keeps
// moving behind the dialog. It neither reads nor sets diaCalled.
void GameDialogs_389::Dia_GameOver() {
    startmission_389::again = true;
    TimeController_389::isGamePaused = true;
    gameover->set_active(true);
    ShowAdd();
    ClearUI();
}

void GameDialogs_389::Dia_TimesUp() {
    send("GamePlay_TimesUp_Level");
    // Cancels a waiting time_normalization, which would otherwise set the time scale back to 1 and
    // show the controls over this dialog.
    stop_all_routines();
    startmission_389::again = true;
    play(lvlfail);
    TimeController_389::isGamePaused = true;
    engine::time::set_time_scale(0);
    timesup->set_active(true);
    GameControls->set_active(false);
    timebg->set_active(false);
    btn_Paused->set_active(false);
    ClearUI();
}

// Closes both offer panels and brings the controls back. The time scale, isGamePaused and the
// again flag are left as they were, unlike in Btn_Resume.
void GameDialogs_389::GameResume() {
    play(buttonSound);
    GetMoreNitros->set_active(false);
    btn_Paused->set_active(true);
    DiagetHealth->set_active(false);
    timebg->set_active(true);
    ShowUI();
    GameControls->set_active(true);
    zoomSprite->set_active(true);
}

// Declining the health offer counts as losing the level.
void GameDialogs_389::cross() {
    play(buttonSound);
    DiagetHealth->set_active(false);
    Dia_Failed();
}

void GameDialogs_389::Nitrocross() {
    play(buttonSound);
    GetMoreNitros->set_active(false);
    GameResume();
}

void GameDialogs_389::Btn_Main() {
    send("GamePlay_Home_Level");
    play(buttonSound);
    engine::scene::load("MainMenu3_389");
}

// CurrLevelIndex is static and survives the load, so reloading the same scene replays the same
// level.
void GameDialogs_389::Btn_Restart() {
    send("GamePlay_Restart_Level");
    play(buttonSound);
    engine::time::set_time_scale(1);
    engine::scene::load(engine::scene::active_build_index());
}

// The next level is loaded whether or not it is unlocked. The time scale stays 0 until the
// reloaded scene's dialogs set it back before their first frame.
void GameDialogs_389::Btn_Next() {
    send("GamePlay_Next_Level");
    play(buttonSound);
    // index + 1 >= 9 wraps to the first level; written so the largest index cannot overflow.
    GlobalScripts::CurrLevelIndex = GlobalScripts::CurrLevelIndex >= 8 ? 0 : GlobalScripts::CurrLevelIndex + 1;
    engine::scene::load(engine::scene::active_build_index());
}

void GameDialogs_389::TimeNormilization(float delay) { start_routine(time_normalization(delay), "TimeNormilization"); }

// Sets the time scale to 1 before the wait and again after it, overriding any change made
// meanwhile. The Camera it enables must be on this behaviour's own object.
engine::Routine GameDialogs_389::time_normalization(float delay) {
    engine::time::set_time_scale(1);
    engine::log::debug("Corotuine called");
    co_await engine::wait_seconds(delay);
    engine::log::debug("Corotuine Ended");
    engine::time::set_time_scale(1);
    missions::component_on<engine::Camera>(game_object()).set_enabled(true);
    ShowUI();
}

// Every sound plays once on the camera's own audio source, over the music.
void GameDialogs_389::play(const std::shared_ptr<engine::AudioClip>& clip) {
    missions::component_on<engine::AudioSource>(game_object()).play_one_shot(clip);
}

// Passes every event through the same call, with the current level index as text, whatever the
// event name says.
void GameDialogs_389::send(const char* event) const {
    CustomAnalytics::logLevelStarted(event, std::to_string(GlobalScripts::CurrLevelIndex));
}

// Buttons and animation events bind to operations by the quoted names, so a renamed method has to
// keep its string here.
RS_REFLECT(GameDialogs_389) {
    r.field("DirectionPanal", &GameDialogs_389::DirectionPanal);
    r.field("DialogMission", &GameDialogs_389::DialogMission);
    r.field("success", &GameDialogs_389::success);
    r.field("failed", &GameDialogs_389::failed);
    r.field("timesup", &GameDialogs_389::timesup);
    r.field("gameover", &GameDialogs_389::gameover);
    r.field("paused", &GameDialogs_389::paused);
    r.field("DiagetHealth", &GameDialogs_389::DiagetHealth);
    r.field("GetMoreNitros", &GameDialogs_389::GetMoreNitros);
    r.field("zoomSprite", &GameDialogs_389::zoomSprite);
    r.field("lvlComplete", &GameDialogs_389::lvlComplete);
    r.field("lvlfail", &GameDialogs_389::lvlfail);
    r.field("buttonSound", &GameDialogs_389::buttonSound);
    r.field("finalTime", &GameDialogs_389::finalTime);
    r.field("diaCalled", &GameDialogs_389::diaCalled);
    r.field("mtime", &GameDialogs_389::mtime);
    r.field("timeGame", &GameDialogs_389::timeGame);
    r.field("GameControls", &GameDialogs_389::GameControls);
    r.field("btn_Paused", &GameDialogs_389::btn_Paused);
    r.field("timebg", &GameDialogs_389::timebg);
    r.field("rcccanvas", &GameDialogs_389::rcccanvas);
    r.op("ClearUI", &GameDialogs_389::ClearUI);
    r.op("ShowUI", &GameDialogs_389::ShowUI);
    r.op("ShowAdd", &GameDialogs_389::ShowAdd);
    r.op("PlayGame", &GameDialogs_389::PlayGame);
    r.op("Dia_Paused", &GameDialogs_389::Dia_Paused);
    r.op("Dia_Success", &GameDialogs_389::Dia_Success);
    r.op("Dia_Failed", &GameDialogs_389::Dia_Failed);
    r.op("Dia_GameOver", &GameDialogs_389::Dia_GameOver);
    r.op("Dia_TimesUp", &GameDialogs_389::Dia_TimesUp);
    r.op("GameResume", &GameDialogs_389::GameResume);
    r.op("cross", &GameDialogs_389::cross);
    r.op("Nitrocross", &GameDialogs_389::Nitrocross);
    r.op("Btn_Resume", &GameDialogs_389::Btn_Resume);
    r.op("Btn_Main", &GameDialogs_389::Btn_Main);
    r.op("Btn_Restart", &GameDialogs_389::Btn_Restart);
    r.op("Btn_Next", &GameDialogs_389::Btn_Next);
    r.op("TimeNormilization", &GameDialogs_389::TimeNormilization);
}

}  // namespace game

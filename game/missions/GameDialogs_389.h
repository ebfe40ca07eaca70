// The in-game dialogs of a gameplay scene, on its "Main Camera" (tagged "MainCamera"): pause,
// success, failure, game over and time's up, the progress stored on success, the dialog buttons,
// the time-recorded line, the back-key pause, and hiding/showing the on-screen controls for every
// other behaviour (ClearUI/ShowUI).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/api.h"
#include "engine/media/media.h"
#include "engine/ui/ui.h"

namespace game {

class GameDialogs_389 : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> DirectionPanal;  // instructions panel, before the mission dialog
    engine::Ref<engine::GameObject> DialogMission;
    engine::Ref<engine::GameObject> success;
    engine::Ref<engine::GameObject> failed;
    engine::Ref<engine::GameObject> timesup;
    engine::Ref<engine::GameObject> gameover;
    engine::Ref<engine::GameObject> paused;
    engine::Ref<engine::GameObject> DiagetHealth;
    engine::Ref<engine::GameObject> GetMoreNitros;
    engine::Ref<engine::GameObject> zoomSprite;
    std::shared_ptr<engine::AudioClip> lvlComplete;
    std::shared_ptr<engine::AudioClip> lvlfail;  // failure and time's up
    std::shared_ptr<engine::AudioClip> buttonSound;
    engine::Ref<engine::Text> finalTime;  // "Time recorded: N Sec"
    bool diaCalled = false;               // a success or failure dialog was opened in this scene
    float mtime = 0;                      // unpaused game time since the scene started, seconds
    int32_t timeGame = 0;                 // mtime truncated

    // The on-screen controls hidden and shown by ClearUI/ShowUI.
    engine::Ref<engine::GameObject> GameControls;
    engine::Ref<engine::GameObject> btn_Paused;
    engine::Ref<engine::GameObject> timebg;     // panel behind the countdown text
    engine::Ref<engine::GameObject> rcccanvas;  // the car form's controls; ShowUI leaves it alone

    void start() override;
    void update() override;

    void ClearUI();
    void ShowUI();

    void ShowAdd();
    void PlayGame();
    void Dia_Paused(bool a);
    void Dia_Success();
    void Dia_Failed();
    void Dia_GameOver();
    void Dia_TimesUp();
    void GameResume();
    void cross();
    void Nitrocross();
    void Btn_Resume();
    void Btn_Main();
    void Btn_Restart();
    void Btn_Next();
    void TimeNormilization(float delay);

private:
    engine::Routine time_normalization(float delay);
    void play(const std::shared_ptr<engine::AudioClip>& clip);
    void send(const char* event) const;
    void store_progress();
};

}  // namespace game

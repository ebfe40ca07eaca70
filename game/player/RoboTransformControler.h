// The player's central behaviour, on the scene object tagged "controls": the five forms and which
// of them is current, the two transformation sequences, fly mode with its steering step, the
// minimap target, and the level's hit target and counter.
//
// Its definitions are split by topic: RoboTransformControler.cpp (start, choosing a
// transformation, texts), robo_sequences.cpp (the two timed sequences), robo_flymode.cpp (take-off,
// landing, steering) and game/combat/robo_fire.cpp (firing and the hit-counter text).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/media/media.h"
#include "engine/ui/ui.h"

namespace game {

class SmoothFollow;
class GameDialogs_389;

class RoboTransformControler : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Animrobot;             // transformation model, with a Tranformationplayer
    engine::Ref<engine::GameObject> Mapplayer;             // carries the Minimap and the MinimapCompass
    engine::Ref<engine::GameObject> UnlockHeliplane_text;  // hidden by off_heliplanetext
    // The five forms in this order: "robo", "car", "robotleopard", "helicopter", "plane".
    std::vector<engine::Ref<engine::GameObject>> players;
    // 0 the robot's camera point, 1 the transformation camera point.
    std::vector<engine::Ref<engine::GameObject>> playercams;
    // Control canvases; element 0 is the car's driving controls.
    std::vector<engine::Ref<engine::GameObject>> playercanvas;
    std::vector<engine::Ref<engine::GameObject>> transformeffects;
    // 0 the take-off button, 1 the landing button.
    std::vector<engine::Ref<engine::GameObject>> flyuibtns;
    engine::Ref<engine::GameObject> p_joystick;  // the object of the joystick "playerjoystick"
    engine::Ref<engine::GameObject> current_obj;  // players[2] from start on
    static inline thread_local bool flymode = false;
    static inline thread_local int32_t carshitcount = 0;
    // World pose of the form that was current when the last transformation began.
    engine::Vec3 resetpositon;
    engine::Vec3 resetrotation;  // Euler degrees
    engine::Ref<engine::Text> TotalCarstext;
    engine::Ref<engine::Text> leveltext;
    engine::Ref<engine::Text> totalstatementtext;
    int32_t totalcarhit = 0;
    engine::Ref<engine::AudioSource> audio;
    std::shared_ptr<engine::AudioClip> transformsound;
    engine::Vec3 moveDirection;  // direction of the current flight steering step, world space
    engine::Ref<engine::GameObject> LeopardCam;

    void start() override;
    void update() override;  // the flight steering step, while flymode

    // Transformations.
    void start_transformationto_Obj(std::string setobj);
    void transform_robotoobj(std::string setobj);
    void transform_objto_obj(std::string setobj);
    void starttransformation(std::string setobj);   // starts the robot-to-vehicle routine
    void starttransformation2(std::string setobj);  // starts the routine between other forms
    engine::Ref<engine::GameObject> getcurrent_objplayer() const { return current_obj; }
    void playtransformsound();
    void offplayerrcccanvas();
    void off_heliplanetext();

    // Fly mode.
    void onflymode(bool flybool);
    void off_playeruptranslate();
    void off_playertranslate();
    void off_alltranslate();

    // Level texts.
    void levelselection();
    void settext();

    // Firing and the hit counter (defined in game/combat/robo_fire.cpp).
    void onfire();
    void onfirewithweaponsystem();
    void updatecarhittext();

private:
    engine::Routine robot_to_vehicle(std::string setobj);
    engine::Routine form_to_form(std::string setobj);
    // The tail both sequences share: minimap, physics body released, controls back.
    void finish_sequence();
    void point_minimap_at_current();
    SmoothFollow& follow_camera() const;
    GameDialogs_389& dialogs() const;
    engine::GameObject& player(size_t index) const;
};

}  // namespace game

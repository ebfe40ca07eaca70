#include "game/missions/Missions.h"

#include <array>

#include "game/missions/lookup.h"

namespace game {

void Missions::start() {
    if (const char* text = objective_for(engine::scene::active_build_index())) {
        mission1 = text;
        StartMissionMessage(0.1f, mission1);
    }
}

void Missions::StartMissionMessage(float showtime, std::string str) {
    stop_all_routines();
    begin(showtime, &mission1, str.size());
}

void Missions::StartMissionMessage() { begin(0.1f, &mission2, mission2.size()); }

void Missions::begin(float showtime, const std::string* text, size_t count) {
    missionTextMesh->game_object().set_active(true);
    isMissionTyping = false;
    start_routine(type(showtime, text, count), "typing");
}

// `text` points at a field of this behaviour, which outlives its routines. A count longer than
// the text (or a negative `l` from the scene) runs off its end: that step fails as a scene error
// and typing stops there.
engine::Routine Missions::type(float showtime, const std::string* text, size_t count) {
    while (!isMissionTyping) {
        co_await engine::wait_seconds(showtime);
        missions::component_on<engine::AudioSource>(audioSource->game_object()).play_one_shot(clip);
        if (l < static_cast<int64_t>(count)) {
            missionTextMesh->text += text->at(static_cast<size_t>(l));
            ++l;
        } else {
            isMissionTyping = true;
        }
    }
}

const char* Missions::objective_for(int build_index) {
    static constexpr std::array<const char*, 10> kObjectives{
        "Destroy and eliminate 2 enemy tanks and 2 enemy helicopters.",
        "Destroy and eliminate 2 enemy towers and 3 enemy tanks.",
        "Destroy and eliminate 3 enemy towers and 2 enemy trucks parked in the enemy base.",
        "Destroy and eliminate 4 warships in the sea.",
        "Destroy and eliminate 3 enemy towers, 2 enemy trucks, 2 enemy tanks in the enemy base.",
        "Destroy and eliminate 3 enemy towers, 3 enemy tanks and 3 riflemen.",
        "Destroy and eliminate 3 enemy towers and 4 enemy jets.",
        "Destroy and eliminate 6 warships and 5 riflemen.",
        "Destroy and eliminate 3 warships, 3 helicopters, 4 tanks and 5 riflemen.",
        "Destroy and eliminate 2 warships, 3 helicopters, 2 jets, 5 tanks, 3 trucks and 6 riflemen.",
    };
    if (build_index < 3 || build_index > 12) return nullptr;
    return kObjectives[static_cast<size_t>(build_index - 3)];
}

RS_REFLECT(Missions) {
    r.field("clip", &Missions::clip);
    r.field("mission1", &Missions::mission1);
    r.field("mission2", &Missions::mission2);
    r.field("l", &Missions::l);
    r.field("missionTextMesh", &Missions::missionTextMesh);
    r.field("audioSource", &Missions::audioSource);
    r.field("isMissionTyping", &Missions::isMissionTyping);
    // Calls choose between the two by their number of arguments; a binding by name alone (a
    // button, an animation event) gets the first, the form without arguments.
    r.op("StartMissionMessage", static_cast<void (Missions::*)()>(&Missions::StartMissionMessage));
    r.op("StartMissionMessage", static_cast<void (Missions::*)(float, std::string)>(&Missions::StartMissionMessage));
}

}  // namespace game

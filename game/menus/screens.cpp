/*
 * Turns a stored progress count into usable buttons. read_open_count yields a number from 1 to
 * max, the kind of count open_buttons takes, and check_content reports a list too short for the
 * entries a screen may open.
 */
#include "game/menus/screens.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "game/missions/lookup.h"

namespace game::menus {

void play_click(const engine::Component& self, const std::shared_ptr<engine::AudioClip>& clip) {
    missions::component_on<engine::AudioSource>(self.game_object()).play_one_shot(clip);
}

int32_t read_open_count(const char* key, const std::string& label, int32_t max) {
    auto& prefs = engine::platform::prefs();
    const int32_t stored = prefs.get_int(key, 0);
    engine::log::debug(label + std::to_string(stored));
    // With max 5, a stored 0 becomes 1 and a stored 9 becomes 5. max must be at least 1, since
    // std::clamp needs ordered bounds.
    const int32_t open = std::clamp(stored, 1, max);
    prefs.set_int(key, open);
    return open;
}

void open_buttons(const std::vector<engine::Ref<engine::GameObject>>& content, int32_t count,
                  bool enable_component) {
    for (int32_t i = 0; i < count; ++i) {
        // at() throws when count exceeds the list; the entries before that point are already open.
        engine::GameObject& entry = *content.at(static_cast<size_t>(i));
        auto& button = missions::component_on<engine::Button>(entry);
        if (enable_component)
            button.set_enabled(true);
        else
            button.interactable = true;
        // The lock must stay the first child. Without it the error comes after this entry's button
        // was made usable.
        engine::Transform* lock = entry.transform().child(0);
        if (!lock) throw engine::MissingReferenceError(entry.name + " has no lock overlay (first child)");
        lock->game_object().set_active(false);
    }
}

void check_content(const std::vector<engine::Ref<engine::GameObject>>& content, size_t needed,
                   std::vector<std::string>& problems) {
    if (content.size() < needed)
        problems.push_back("levelsContent: holds " + std::to_string(content.size()) + " entries; the screen opens up to " +
                           std::to_string(needed));
}

bool back_key_released() { return engine::input::key_up("Escape"); }
bool on_android() { return engine::platform::app().is_android(); }

}  // namespace game::menus

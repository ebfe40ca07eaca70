// What the selection screens share: the click on the screen's own audio source, the progress key
// read and clamped before the first frame, the open buttons, and the scene checks of the button list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/media/media.h"

namespace game::menus {

// Plays `clip` once on the audio source of `self`'s own scene object (a scene error when it has none).
void play_click(const engine::Component& self, const std::shared_ptr<engine::AudioClip>& clip);

// Reads `key` (0 when absent), writes `label` followed by the value to the debug log, clamps it to
// 1..`max`, stores the clamped value back and answers it.
int32_t read_open_count(const char* key, const std::string& label, int32_t max);

// Makes the buttons of the first `count` entries usable and hides each entry's first child (its lock).
// `enable_component` turns the button component on; otherwise the button is set interactable.
// Entries from `count` on are left alone.
void open_buttons(const std::vector<engine::Ref<engine::GameObject>>& content, int32_t count,
                  bool enable_component);

// The scene check of a button list that the screen opens up to `needed` entries of.
void check_content(const std::vector<engine::Ref<engine::GameObject>>& content, size_t needed,
                   std::vector<std::string>& problems);

// The Android back button: the Escape key released this frame.
bool back_key_released();
bool on_android();

}  // namespace game::menus

// Fills the privacy panel's texts with the game's privacy policy, read from the packaged file
// "UserContent.txt" and decrypted once per run; later screens take the text kept in `result`.
// In the consent scene (build index 0) it loads only on a first run ("ConsentAd" still 0).
#pragma once

#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/ui/ui.h"

namespace game {

class Privacy_PolicyUIText : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Text>> privacyUI;  // each receives the whole text
    std::string filePath;                             // the encrypted file's address

    // The privacy text of this run; for a moment during a load, the file's raw text.
    static inline thread_local std::string result;
    // A load has been started in this run. Never reset.
    static inline thread_local bool check = false;

    void start() override;

    void PrivacyEnd();

private:
    void load();
    void fill();
};

}  // namespace game

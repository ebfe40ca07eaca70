// Decrypts the packaged privacy text into `privacy_Content` and shows the splash picture on a
// loading panel, each time `onloadprivacycontent` is called (from a UI or animation event).
#pragma once

#include <memory>
#include <string>

#include "engine/api.h"
#include "engine/media/texture.h"

namespace game {

class PrivacyTextGetter : public engine::Behaviour {
public:
    std::string filePath;   // the encrypted file's address
    std::string imagePath;  // the splash picture's address
    engine::Ref<engine::GameObject> G_loadingsplash;  // receives the splash; carries an image
    std::shared_ptr<engine::Sprite> tempaddsprite;    // the last sprite made from the splash

    // The decrypted privacy text, overwritten by every load.
    static inline thread_local std::string privacy_Content;

    void onloadprivacycontent();

private:
};

}  // namespace game

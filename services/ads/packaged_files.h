// Addresses of the files packaged with the game, and the routine that shows a packaged picture.
//
// A file name F lives at: the packaged-assets folder, "/", the stored "GameId" value, F, with
// nothing in between. The stored value is outside input: every read goes through the platform's
// asset folder, which refuses anything that resolves outside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/api.h"
#include "engine/media/texture.h"

namespace game::packaged {

inline constexpr const char* kSplashPicture = "UserSplash.jpg";
inline constexpr const char* kFirstConsentPicture = "ConsentS1.jpg";
inline constexpr const char* kSecondConsentPicture = "ConsentS2.jpg";
inline constexpr const char* kPrivacyText = "UserContent.txt";

// The settings key `GameId` writes and the addresses read.
inline constexpr const char* kGameIdKey = "GameId";

// The address of a packaged file, as a path.
std::string address(std::string_view file_name);
// The address of a packaged picture for the URL loader: "file:///" in front off Android.
std::string picture_address(std::string_view file_name);

// The packaged privacy text read at once, as the game does off Android. Throws for a missing
// file or an address outside the packaged-assets folder.
std::string read_now(const std::string& address);

// The packaged privacy text decrypted with the cipher's pass-phrase setting ("" when it does not
// decrypt).
std::string decrypt_privacy_text(const std::string& file_text);

// Reads the privacy text at `address` with the URL loader and, when it arrives, hands `arrived`
// the decrypted text. A failed read writes "filenotfound" and `arrived` is not called.
using TextArrived = std::function<void(std::string)>;
engine::Routine load_privacy_text(std::string address, TextArrived arrived);

// Called once the target's image shows the new sprite.
using PictureShown = std::function<void(const std::shared_ptr<engine::Sprite>&)>;

// Reads the picture at `address` with the URL loader and, when it arrives, gives the first UI
// image of `target` a sprite of the whole picture (pivot at the centre, 128 pixels per unit),
// enabling that image. A failed read writes "filenotfound" and the error text, and leaves the
// target as it was; a target without an image gets nothing, and `shown` is not called.
engine::Routine load_picture(std::string address, engine::Ref<engine::GameObject> target, PictureShown shown = {});

}  // namespace game::packaged

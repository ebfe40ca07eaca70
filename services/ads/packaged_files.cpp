#include "services/ads/packaged_files.h"

#include <span>

#include "engine/platform/jpeg.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "services/ads/StoreLinks.h"
#include "services/ads/cipher/string_cipher.h"

namespace game::packaged {

namespace platform = engine::platform;

std::string address(std::string_view file_name) {
    std::string a = platform::app().streaming_assets_path();
    a += '/';
    a += platform::prefs().get_string(kGameIdKey, "");
    a += file_name;
    return a;
}

std::string picture_address(std::string_view file_name) {
    std::string a = address(file_name);
    return platform::app().is_android() ? a : "file:///" + a;
}

std::string read_now(const std::string& address) { return platform::packaged_assets().read_text(address); }

namespace {

// The name a picture's texture and sprite go by: its path inside the packaged-assets folder
// ("UserSplash.jpg", "games/UserSplash.jpg"), so a scenario can tell which file it came from.
std::string picture_name(const std::string& address) {
    try {
        auto& assets = platform::packaged_assets();
        return assets.resolve(address).lexically_relative(assets.root()).generic_string();
    } catch (const std::exception&) {
        return address;
    }
}

}  // namespace

engine::Routine load_picture(std::string address, engine::Ref<engine::GameObject> target, PictureShown shown) {
    // 512 x 512 until the picture's own size replaces it.
    auto texture = std::make_shared<engine::Texture>(picture_name(address), 512, 512);
    engine::platform::UrlRequest request = platform::urls().load(address);
    // Named, not a temporary inside the co_await: built with GCC 12, the temporary's captured
    // request was freed while the wait still held it.
    std::function<bool()> arrived = [request] { return request.done(); };
    co_await engine::wait_until(arrived);
    if (!request.ok()) {
        engine::log::debug("filenotfound" + request.error());
        co_return;
    }
    platform::decode_jpeg(std::span<const uint8_t>(request.bytes()), *texture);
    auto* image = target->get_component<engine::Image>();
    if (!image) co_return;
    image->set_enabled(true);
    image->sprite = platform::make_sprite(
        texture, engine::Rect{0, 0, float(texture->width), float(texture->height)}, 0.5f, 0.5f, 128.f);
    if (shown) shown(image->sprite);
}

std::string decrypt_privacy_text(const std::string& file_text) {
    return EncryptStringSample::StringCipher::Decrypt(file_text, AGameUtils::Cipher_Passwords());
}

engine::Routine load_privacy_text(std::string address, TextArrived arrived) {
    platform::UrlRequest request = platform::urls().load(address);
    // Named, not a temporary inside the co_await: built with GCC 12, the temporary's captured
    // request was freed while the wait still held it.
    std::function<bool()> done = [request] { return request.done(); };
    co_await engine::wait_until(done);
    if (!request.ok()) {
        engine::log::debug("filenotfound");
        co_return;
    }
    arrived(decrypt_privacy_text(request.text()));
}

}  // namespace game::packaged

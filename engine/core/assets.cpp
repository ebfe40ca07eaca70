// The named asset tables.
#include "engine/core/assets.h"

#include <unordered_map>

namespace engine {

namespace assets {
namespace {
template <class T>
std::unordered_map<std::string, std::shared_ptr<T>>& table() {
    thread_local std::unordered_map<std::string, std::shared_ptr<T>> t;
    return t;
}
thread_local uint64_t t_generation = 0;
}  // namespace
std::shared_ptr<AudioClip> clip(const std::string& name) {
    auto& t = table<AudioClip>();
    auto& p = t[name];
    if (!p) p = std::make_shared<AudioClip>(name);
    return p;
}
std::shared_ptr<Texture> texture(const std::string& name) {
    auto& t = table<Texture>();
    auto& p = t[name];
    if (!p) p = std::make_shared<Texture>(name);
    return p;
}
std::shared_ptr<Sprite> sprite(const std::string& name) {
    auto& t = table<Sprite>();
    auto& p = t[name];
    if (!p) {
        auto tex = texture(name);
        p = std::make_shared<Sprite>(name, tex,
                                     Rect{0, 0, static_cast<float>(tex->width), static_cast<float>(tex->height)});
    }
    return p;
}
uint64_t generation() { return t_generation; }
void clear() {
    ++t_generation;
    table<AudioClip>().clear();
    table<Texture>().clear();
    table<Sprite>().clear();
}
}  // namespace assets

}  // namespace engine

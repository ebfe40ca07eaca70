// Assets are shared data known by name: audio clips, textures, sprites. Scene fields hold them by
// shared pointer; a scene file names them.
#pragma once

#include <memory>
#include <string>

namespace engine {

struct Asset {
    explicit Asset(std::string n) : name(std::move(n)) {}
    virtual ~Asset() = default;
    std::string name;
};

}  // namespace engine

// Named assets of the running game. Clips, sprites and textures are known by name: a scene file
// names them and the first use makes them. Pictures decoded at run time are made by code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/asset.h"

namespace engine::assets {

std::shared_ptr<AudioClip> clip(const std::string& name);
std::shared_ptr<Sprite> sprite(const std::string& name);
std::shared_ptr<Texture> texture(const std::string& name);
void clear();
// Counts the thread's clear() calls: a handle got while it stays the same is the handle a name
// still answers.
uint64_t generation();

}  // namespace engine::assets

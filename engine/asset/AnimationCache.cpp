/*
 * Holds animations by name in one process-wide map, which keeps a reference to each until it is
 * replaced, removed or cleared.
 */
#include "engine/asset/AnimationCache.h"

#include "engine/base/Log.h"

namespace engine {

AnimationCache& AnimationCache::getInstance() {
  static AnimationCache instance;
  return instance;
}

void AnimationCache::add(const std::string& name, Animation* animation) {
  if (!animation) {
    warn("animation cache: no animation given for '%s'", name.c_str());
    return;
  }
  _animations[name] = animation;
}

Animation* AnimationCache::get(const std::string& name) const {
  auto it = _animations.find(name);
  if (it != _animations.end()) return it->second.get();
  warn("animation cache: no animation '%s'", name.c_str());
  return nullptr;
}

void AnimationCache::remove(const std::string& name) {
  _animations.erase(name);
}

void AnimationCache::clear() {
  // The animations are released when this local goes, after the member is emptied, so a destructor
  // that looks here finds nothing.
  auto animations = std::move(_animations);
  _animations.clear();
}

}  // namespace engine

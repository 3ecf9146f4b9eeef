#pragma once

#include <map>
#include <string>

#include "engine/asset/Animation.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Animations by name. Adding under a taken name replaces the old one. Main thread only.
class AnimationCache {
 public:
  static AnimationCache& getInstance();

  void add(const std::string& name, Animation* animation);
  // Null when no animation has that name.
  Animation* get(const std::string& name) const;
  void remove(const std::string& name);
  void clear();
  size_t size() const { return _animations.size(); }

 private:
  AnimationCache() = default;
  std::map<std::string, RefPtr<Animation>> _animations;
};

}  // namespace engine

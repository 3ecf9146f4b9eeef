/*
 * Fills an animation's frame list and sums its delays; both create overloads end in addFrame, so
 * null frames are left out by the same check.
 */
#include "engine/asset/Animation.h"

#include "engine/base/Log.h"

namespace engine {

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             unsigned loops) {
  std::vector<AnimationFrame> list;
  list.reserve(frames.size());
  for (SpriteFrame* frame : frames) list.push_back({frame, 1});
  return create(std::move(list), delayPerUnit, loops);
}

Animation* Animation::create(std::vector<AnimationFrame> frames, float delayPerUnit,
                             unsigned loops) {
  auto* animation = new Animation();
  animation->_delayPerUnit = delayPerUnit;
  animation->_loops = loops;
  for (AnimationFrame& f : frames) animation->addFrame(f.frame.get(), f.delayUnits);
  animation->autorelease();
  return animation;
}

void Animation::addFrame(SpriteFrame* frame, float delayUnits) {
  if (!frame) {
    warn("animation: skipped a missing frame (#%zu)", _frames.size());
    return;
  }
  // The frames behind a skipped one move up: A, null, B is stored as A, B.
  _frames.push_back({frame, delayUnits});
}

float Animation::totalDelayUnits() const {
  float total = 0;
  // Units of 1, 2 and 1 give 4, which at 0.1 seconds per unit is a pass of 0.4 seconds.
  for (const AnimationFrame& f : _frames) total += f.delayUnits;
  return total;
}

}  // namespace engine

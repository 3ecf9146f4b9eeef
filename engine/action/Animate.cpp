/*
 * Turns elapsed seconds into a frame of the animation and puts it on the sprite. Setup lays out
 * the frame start times of one loop, and starting the action finds the sprite and forgets what was
 * shown. Both update and advanceTo end in showAt, which works from absolute time, so a long step
 * skips frames without replaying them.
 */
#include "engine/action/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Geometry.h"
#include "engine/scene/Sprite.h"

namespace engine {

bool Animate::initWithAnimation(Animation* animation) {
  if (!animation) return false;
  _animation = animation;
  // Running sum: delays of 1, 2 and 1 units at 0.1 s give starts 0, 0.1 and 0.3 and a loop of 0.4
  // s.
  double start = 0;
  for (const AnimationFrame& frame : animation->frames()) {
    _frameStarts.push_back(start);
    start += static_cast<double>(frame.delayUnits) * animation->delayPerUnit();
  }
  _loopLength = start;
  return initWithDuration(static_cast<float>(start * animation->loops()));
}

Animate* Animate::create(Animation* animation) {
  return createRef<Animate>([&](Animate& a) { return a.initWithAnimation(animation); });
}

Animate* Animate::clone() const {
  return withTag(create(_animation.get()));
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _sprite = dynamic_cast<Sprite*>(target);
  _originalFrame = _sprite ? _sprite->getSpriteFrame() : nullptr;
  // Matches no frame number, so the first showAt sets a frame even when it is number 0.
  _shown = -1;
}

void Animate::stop() {
  // No restoring here: a dying sprite stops its actions from the node's destructor.
  _sprite = nullptr;
  _originalFrame = nullptr;
  ActionInterval::stop();
}

void Animate::update(float t) {
  showAt(static_cast<double>(t) * _duration);
}

void Animate::advanceTo(double elapsed) {
  _elapsed = elapsed;
  showAt(elapsed);
}

void Animate::showAt(double seconds) {
  const auto& frames = _animation->frames();
  if (!_sprite || frames.empty()) return;
  const long loops = std::max(1L, static_cast<long>(_animation->loops()));
  long loop = 0;
  double within = std::max(0.0, seconds);
  if (_loopLength > 0) {
    // The epsilon lets a time that rounding left just short of a loop boundary count as past it.
    loop = static_cast<long>(std::floor((within + kTimeEpsilon) / _loopLength));
    within -= static_cast<double>(loop) * _loopLength;
  }
  size_t index = 0;
  if (loop >= loops) {
    // The end: the original frame back, or the last frame of the last loop.
    if (_animation->restoreOriginalFrame() && _originalFrame) {
      if (_shown != kRestored) _sprite->setSpriteFrame(_originalFrame.get());
      _shown = kRestored;
      return;
    }
    loop = loops - 1;
    index = frames.size() - 1;
  } else {
    while (index + 1 < frames.size() && within + kTimeEpsilon >= _frameStarts[index + 1]) ++index;
  }
  // Numbered across loops: with three frames, index 1 of the second loop is 4.
  const long shown = loop * static_cast<long>(frames.size()) + static_cast<long>(index);
  if (shown == _shown) return;
  _shown = shown;
  _sprite->setSpriteFrame(frames[index].frame.get());
}

}  // namespace engine

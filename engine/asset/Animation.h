#pragma once

#include <vector>

#include "engine/asset/SpriteFrame.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {

struct AnimationFrame {
  RefPtr<SpriteFrame> frame;
  float delayUnits = 1;  // how long it shows, in units of the animation's delay per unit
};

// A frame-by-frame animation: the frames in order and the seconds one delay unit lasts.
// Animate (engine/action) plays it on a sprite.
class Animation : public Ref {
 public:
  // Every frame one unit long. Null frames (a failed cache lookup) are skipped with a log line.
  static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                           unsigned loops = 1);
  static Animation* create(std::vector<AnimationFrame> frames, float delayPerUnit,
                           unsigned loops = 1);

  void addFrame(SpriteFrame* frame, float delayUnits = 1);

  const std::vector<AnimationFrame>& frames() const { return _frames; }
  float delayPerUnit() const { return _delayPerUnit; }
  void setDelayPerUnit(float seconds) { _delayPerUnit = seconds; }
  float totalDelayUnits() const;
  // One pass, in seconds: total units x delay per unit.
  float duration() const { return totalDelayUnits() * _delayPerUnit; }

  // Passes the Animate action plays (1 by default).
  unsigned loops() const { return _loops; }
  void setLoops(unsigned loops) { _loops = loops; }

  // Whether the sprite gets back the frame it showed before the animation once it ends.
  bool restoreOriginalFrame() const { return _restoreOriginalFrame; }
  void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

 private:
  Animation() = default;
  std::vector<AnimationFrame> _frames;
  float _delayPerUnit = 0;
  unsigned _loops = 1;
  bool _restoreOriginalFrame = false;
};

}  // namespace engine

#pragma once

#include <vector>

#include "engine/action/Action.h"
#include "engine/asset/Animation.h"
#include "engine/base/RefPtr.h"

namespace engine {

class Sprite;

// Shows the frames of an Animation on a sprite, each for its delay, for the animation's
// number of loops; at the end the last frame stays, or the original one comes back if the
// animation says so. Stopped before its end, it leaves the frame it showed.
// On a node that is not a sprite it does nothing but take its time.
class Animate : public ActionInterval {
 public:
  // Null without an animation.
  static Animate* create(Animation* animation);
  Animate* clone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  void advanceTo(double elapsed) override;
  Animation* getAnimation() const { return _animation.get(); }

 private:
  bool initWithAnimation(Animation* animation);
  // Shows the frame due `seconds` after the start.
  void showAt(double seconds);

  RefPtr<Animation> _animation;
  std::vector<double> _frameStarts;  // within one loop, seconds
  double _loopLength = 0;
  Sprite* _sprite = nullptr;
  RefPtr<SpriteFrame> _originalFrame;
  static constexpr long kRestored = -2;
  long _shown = -1;  // loop * frames + index of the frame on show, or kRestored
};

}  // namespace engine

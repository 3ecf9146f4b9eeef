#pragma once

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Runs an action with its time multiplied by a factor. The factor may change while it runs
// and counts from the next frame on, without a jump: the game finds the action by its tag and
// rewrites only the factor.
class Speed : public Action {
 public:
  static Speed* create(Action* action, float speed);
  Speed* clone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override;

  float getSpeed() const { return _speed; }
  // A negative, infinite or NaN factor is taken as 0: time does not run backwards, and an
  // endless jump would never let the frame end.
  void setSpeed(float speed);
  Action* getInnerAction() const { return _inner.get(); }

 private:
  RefPtr<Action> _inner;
  float _speed = 1;
};

}  // namespace engine

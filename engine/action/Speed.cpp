/*
 * Passes each step to the inner action with dt scaled, and is done when that action is. A factor
 * of 0 freezes it, since its steps then carry no time.
 */
#include "engine/action/Speed.h"

#include <cmath>

namespace engine {

Speed* Speed::create(Action* action, float speed) {
  if (!action) return nullptr;
  return createRef<Speed>([&](Speed& s) {
    s._inner = action;
    s.setSpeed(speed);
    return true;
  });
}

Speed* Speed::clone() const {
  return withTag(create(_inner->clone(), _speed));
}

void Speed::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _inner->startWithTarget(target);
}

void Speed::stop() {
  // Must come before the base stop, which clears _target; a repeated stop leaves the inner action
  // alone.
  if (_target) _inner->stop();
  Action::stop();
}

void Speed::step(float dt) {
  _inner->step(dt * _speed);
}

void Speed::setSpeed(float speed) {
  _speed = std::isfinite(speed) && speed > 0 ? speed : 0;
}

bool Speed::isDone() const {
  return _inner->isDone();
}

}  // namespace engine

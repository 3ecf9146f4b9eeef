#include "engine/action/Action.h"

#include <algorithm>

#include "engine/base/Geometry.h"

namespace engine {

void Action::startWithTarget(Node* target) {
  _originalTarget = target;
  _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::update(float) {}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _elapsed = 0;
}

bool ActionInterval::isDone() const { return _elapsed + kTimeEpsilon >= _duration; }

void ActionInterval::step(float dt) {
  _elapsed += dt;
  float t = 1;
  if (!isDone()) t = static_cast<float>(std::clamp(_elapsed / _duration, 0.0, 1.0));
  update(t);
}

float ActionInterval::getOvershoot() const {
  return static_cast<float>(std::max(0.0, _elapsed - _duration));
}

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _done = false;
  _lastDt = 0;
}

void ActionInstant::step(float dt) {
  _lastDt = dt;
  _done = true;
  update(1);
}

}  // namespace engine

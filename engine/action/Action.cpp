/*
 * Gives the concrete actions their shared start, stop and clock behaviour. An interval adds each
 * dt to its elapsed time and passes the resulting progress to update(), while an instant calls
 * update(1) once per start and keeps that dt to hand on as overshoot.
 */
#include "engine/action/Action.h"

#include <algorithm>

#include "engine/base/Geometry.h"

namespace engine {

void Action::startWithTarget(Node* target) {
  _originalTarget = target;
  _target = target;
}

void Action::stop() {
  _target = nullptr;
}

void Action::update(float) {}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _elapsed = 0;
}

bool ActionInterval::isDone() const {
  return _elapsed + kTimeEpsilon >= _duration;
}

void ActionInterval::step(float dt) {
  advanceTo(_elapsed + dt);
}

void ActionInterval::advanceTo(double elapsed) {
  _elapsed = elapsed;
  update(progressAt(elapsed));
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
  advanceTo(dt);
}

void ActionInstant::advanceTo(double) {
  if (_done) return;
  // Set before update() runs, so a nested step from inside that call cannot apply the action
  // twice.
  _done = true;
  update(1);
}

}  // namespace engine

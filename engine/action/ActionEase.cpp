/*
 * Wraps an interval action and bends its progress along a curve. The ease keeps the clock and
 * drives the inner action through update() alone, starting and stopping it together with itself.
 */
#include "engine/action/ActionEase.h"

namespace engine {

bool ActionEase::initWithAction(ActionInterval* action, EaseCurve curve, float rate) {
  if (!action) return false;
  _inner = action;
  _curve = curve;
  _rate = rate;
  return initWithDuration(action->getDuration());
}

ActionEase* ActionEase::create(ActionInterval* action, EaseCurve curve, float rate) {
  return createRef<ActionEase>(
      [&](ActionEase& e) { return e.initWithAction(action, curve, rate); });
}

ActionEase* ActionEase::clone() const {
  return withTag(create(_inner->clone(), _curve, _rate));
}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _inner->startWithTarget(target);
}

void ActionEase::stop() {
  // The base stop() clears _target, so a second call does not reach the inner action again.
  if (_target) _inner->stop();
  ActionInterval::stop();
}

void ActionEase::update(float t) {
  _inner->update(applyEase(_curve, t, _rate));
}

}  // namespace engine

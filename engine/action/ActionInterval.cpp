/*
 * Moves, jumps, scales, turns and fades a node over time, and runs other actions in order, side by
 * side or repeatedly. The actions that change a node read its state in startWithTarget() and
 * compute each value from that start and the progress, so errors do not add up from frame to
 * frame. The combining ones drive their children in seconds through advanceTo() and start and stop
 * them themselves. They test _target after calls into a child, because a child may stop the action
 * that runs it.
 */
#include "engine/action/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

namespace {

// Linear blend that lands exactly on `to` at t = 1 (a + (b - a) can miss b by a rounding).
float blend(float from, float to, float t) {
  // Progress beyond 1, which an ease may give, extrapolates: from 10 to 20 at t = 1.1 gives 21.
  return t == 1.f ? to : from + (to - from) * t;
}

Vec2 blend(const Vec2& from, const Vec2& to, float t) {
  return {blend(from.x, to.x, t), blend(from.y, to.y, t)};
}

template <class T, class Init>
T* make(Init&& init) {
  return createRef<T>(std::forward<Init>(init));
}

}  // namespace

// --- DelayTime ---

DelayTime* DelayTime::create(float duration) {
  return make<DelayTime>([&](DelayTime& a) { return a.initWithDuration(duration); });
}

DelayTime* DelayTime::clone() const {
  return withTag(create(_duration));
}

// --- MoveBy / MoveTo ---

bool MoveBy::initWithDelta(float duration, const Vec2& delta) {
  initWithDuration(duration);
  _delta = delta;
  return true;
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
  return make<MoveBy>([&](MoveBy& a) { return a.initWithDelta(duration, delta); });
}

MoveBy* MoveBy::clone() const {
  return withTag(create(_duration, _delta));
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // _previous is the position this action last wrote. Starting it at the node's own position means
  // the first update sees no outside shift.
  _start = _previous = target->getPosition();
}

void MoveBy::update(float t) {
  if (!_target) return;
  // Whatever moved the node since the last update shifts the path along with it.
  _start += _target->getPosition() - _previous;
  // With a start of x = 0 and a delta of 100, t = 0.5 writes 50. If something else then moves the
  // node to 60, the start becomes 10 and t = 0.6 writes 70. Two MoveBy actions on one node add up
  // in this way.
  Vec2 position = _start + _delta * t;
  _target->setPosition(position);
  _previous = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
  return make<MoveTo>([&](MoveTo& a) {
    a._end = position;
    return a.initWithDuration(duration);
  });
}

MoveTo* MoveTo::clone() const {
  return withTag(create(_duration, _end));
}

void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Read at every start, so a repeated MoveTo whose node is still at _end stands still in its
  // second pass.
  _start = target->getPosition();
}

void MoveTo::update(float t) {
  // Writes absolute positions: unlike in MoveBy, shifts made by others are overwritten, and the
  // node ends on _end.
  if (_target) _target->setPosition(blend(_start, _end, t));
}

// --- JumpBy / JumpTo ---

bool JumpBy::initWithJump(float duration, const Vec2& delta, float height, int jumps) {
  initWithDuration(duration);
  _delta = delta;
  _height = height;
  // With zero jumps the phase stays 0 and the move is a straight line. A negative count would make
  // the phase negative and turn the hops into dips.
  _jumps = std::max(jumps, 0);
  return true;
}

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
  return make<JumpBy>([&](JumpBy& a) { return a.initWithJump(duration, delta, height, jumps); });
}

JumpBy* JumpBy::clone() const {
  return withTag(create(_duration, _delta, _height, _jumps));
}

void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _start = _previous = target->getPosition();
}

Vec2 JumpBy::offsetAt(float t) const {
  // Each hop is a parabola from 0 up to the height and back.
  float phase = std::fmod(t * static_cast<float>(_jumps), 1.f);
  // phase * (1 - phase) peaks at 0.25, so the factor 4 makes the top equal _height. With 2 jumps
  // of height 40, t = 0.125 gives phase 0.25 and a lift of 30, and t = 0.25 gives phase 0.5 and
  // the full 40.
  float lift = _height * 4.f * phase * (1.f - phase);
  return {_delta.x * t, _delta.y * t + lift};
}

void JumpBy::update(float t) {
  if (!_target) return;
  // The same correction as in MoveBy: movement from elsewhere is added to the start.
  _start += _target->getPosition() - _previous;
  Vec2 position = t == 1.f ? _start + _delta : _start + offsetAt(t);
  _target->setPosition(position);
  _previous = position;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
  return make<JumpTo>([&](JumpTo& a) {
    a._end = position;
    // The delta depends on where the node is, so it stays zero until startWithTarget().
    return a.initWithJump(duration, Vec2(), height, jumps);
  });
}

JumpTo* JumpTo::clone() const {
  return withTag(create(_duration, _end, _height, _jumps));
}

void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  // Needs the _start that the base call has just read.
  _delta = _end - _start;
}

void JumpTo::update(float t) {
  if (!_target) return;
  // The end is written directly, as _start + (_end - _start) can miss it by a rounding.
  _target->setPosition(t == 1.f ? _end : _start + offsetAt(t));
}

// --- ScaleTo / ScaleBy ---

bool ScaleTo::initWithScale(float duration, float scaleX, float scaleY) {
  initWithDuration(duration);
  _endX = scaleX;
  _endY = scaleY;
  return true;
}

ScaleTo* ScaleTo::create(float duration, float scale) {
  return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
  return make<ScaleTo>([&](ScaleTo& a) { return a.initWithScale(duration, scaleX, scaleY); });
}

ScaleTo* ScaleTo::clone() const {
  return withTag(create(_duration, _endX, _endY));
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _startX = target->getScaleX();
  _startY = target->getScaleY();
}

void ScaleTo::update(float t) {
  if (!_target) return;
  _target->setScale(blend(_startX, _endX, t), blend(_startY, _endY, t));
}

ScaleBy* ScaleBy::create(float duration, float scale) {
  return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
  return make<ScaleBy>([&](ScaleBy& a) {
    a._byX = scaleX;
    a._byY = scaleY;
    // The factors sit in _endX and _endY only until startWithTarget() replaces them with real end
    // scales. _byX and _byY keep them for clone() and for later starts.
    return a.initWithScale(duration, scaleX, scaleY);
  });
}

ScaleBy* ScaleBy::clone() const {
  return withTag(create(_duration, _byX, _byY));
}

void ScaleBy::startWithTarget(Node* target) {
  ScaleTo::startWithTarget(target);
  // A node at scale 2 with a factor of 1.5 ends at 3; a second pass in a repeat then goes from 3
  // to 4.5.
  _endX = _startX * _byX;
  _endY = _startY * _byY;
}

// --- RotateTo / RotateBy ---

RotateTo* RotateTo::create(float duration, float degrees) {
  return make<RotateTo>([&](RotateTo& a) {
    a._end = degrees;
    return a.initWithDuration(duration);
  });
}

RotateTo* RotateTo::clone() const {
  return withTag(create(_duration, _end));
}

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _start = target->getRotation();
  // From 350 to 10 the plain difference is -340, which becomes 20, so the node turns forwards
  // through 360.
  _diff = std::remainder(_end - _start, 360.f);  // -180..180: the shorter way
}

void RotateTo::update(float t) {
  // The last update writes _end itself: 10 in that example, not the equal angle 370.
  if (_target) _target->setRotation(t == 1.f ? _end : _start + _diff * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
  return make<RotateBy>([&](RotateBy& a) {
    a._angle = degrees;
    return a.initWithDuration(duration);
  });
}

RotateBy* RotateBy::clone() const {
  return withTag(create(_duration, _angle));
}

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _start = target->getRotation();
}

void RotateBy::update(float t) {
  // The angle is not wrapped, so 720 makes two full turns.
  if (_target) _target->setRotation(blend(_start, _start + _angle, t));
}

// --- FadeTo / FadeIn / FadeOut ---

bool FadeTo::initWithOpacity(float duration, uint8_t opacity) {
  initWithDuration(duration);
  _end = opacity;
  return true;
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
  return make<FadeTo>([&](FadeTo& a) { return a.initWithOpacity(duration, opacity); });
}

FadeTo* FadeTo::clone() const {
  return withTag(create(_duration, _end));
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _start = target->getOpacity();
}

void FadeTo::update(float t) {
  if (!_target) return;
  // Eases may leave 0..1; the opacity stays in its range.
  float value = std::round(blend(_start, _end, t));
  // Clamped before the cast, because converting an out-of-range float to uint8_t is undefined. A
  // fade from 0 to 255 at t = 1.1 gives about 281 and is held at 255.
  _target->setOpacity(static_cast<uint8_t>(std::clamp(value, 0.f, 255.f)));
}

FadeIn* FadeIn::create(float duration) {
  // The fade runs from the node's current opacity, not from 0, so a node already at 255 shows no
  // change.
  return make<FadeIn>([&](FadeIn& a) { return a.initWithOpacity(duration, 255); });
}

FadeIn* FadeIn::clone() const {
  return withTag(create(_duration));
}

FadeOut* FadeOut::create(float duration) {
  return make<FadeOut>([&](FadeOut& a) { return a.initWithOpacity(duration, 0); });
}

FadeOut* FadeOut::clone() const {
  return withTag(create(_duration));
}

// --- Sequence ---

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
  double start = 0;
  for (FiniteTimeAction* action : actions) {
    // Null entries are dropped from both lists, so _actions and _starts share an index.
    if (!action) continue;
    _actions.emplace_back(action);
    // Durations of 0.5, 0.25 and 1 give starts of 0, 0.5 and 0.75 and a length of 1.75.
    _starts.push_back(start);
    start += action->getDuration();
  }
  _exactEnd = start;
  // An empty list gives length 0, and such a sequence is done at once.
  return initWithDuration(static_cast<float>(start));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  return make<Sequence>([&](Sequence& a) { return a.initWithActions(actions); });
}

Sequence* Sequence::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (auto& action : _actions) copies.push_back(action->clone());
  return withTag(create(copies));
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The first child is started in advanceTo(), not here. Each child starts only when its turn
  // comes and so reads the node as the one before left it.
  _current = 0;
  _currentStarted = false;
}

void Sequence::stop() {
  // Only the running child needs stopping: earlier ones were stopped as they finished, later ones
  // have not started.
  if (_currentStarted && _current < _actions.size()) _actions[_current]->stop();
  _currentStarted = false;
  ActionInterval::stop();
}

void Sequence::update(float t) {
  // A wrapper such as an ease drives the sequence by progress, which is turned back into seconds
  // here.
  advanceTo(static_cast<double>(t) * _duration);
}

void Sequence::advanceTo(double elapsed) {
  _elapsed = std::max(_elapsed, elapsed);
  // The length is a float; the sum of the parts in double may lie a hair beyond it.
  if (elapsed + kTimeEpsilon >= _duration) elapsed = std::max(elapsed, _exactEnd);
  // One call may finish several children. With starts of 0, 0.5 and 0.75, a jump to 0.8 ends the
  // first two and brings the third to 0.05.
  while (_target && _current < _actions.size()) {
    FiniteTimeAction* action = _actions[_current].get();
    if (!_currentStarted) {
      _currentStarted = true;
      action->startWithTarget(_target);
      if (!_target) return;  // its start stopped us
    }
    const double start = _starts[_current];
    const double end = start + action->getDuration();
    if (elapsed + kTimeEpsilon < end) {
      action->advanceTo(elapsed - start);
      return;
    }
    action->advanceTo(end - start);
    if (!_target) return;  // the action ended us (a call that stopped the node's actions)
    action->stop();
    _currentStarted = false;
    ++_current;
  }
}

// --- Spawn ---

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
  float duration = 0;
  for (FiniteTimeAction* action : actions) {
    if (!action) continue;
    _actions.emplace_back(action);
    // The longest child sets the length.
    duration = std::max(duration, action->getDuration());
  }
  _finished.assign(_actions.size(), false);
  return initWithDuration(duration);
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  return make<Spawn>([&](Spawn& a) { return a.initWithActions(actions); });
}

Spawn* Spawn::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (auto& action : _actions) copies.push_back(action->clone());
  return withTag(create(copies));
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _finished.assign(_actions.size(), false);
  for (auto& action : _actions) {
    // A child's start may stop the whole spawn, which clears _target; the remaining children are
    // then not started.
    if (!_target) return;
    action->startWithTarget(target);
  }
}

void Spawn::stop() {
  for (size_t i = 0; i < _actions.size(); ++i) {
    // Children that ended early were already stopped in advanceTo().
    if (!_finished[i]) _actions[i]->stop();
    _finished[i] = true;
  }
  ActionInterval::stop();
}

void Spawn::update(float t) {
  advanceTo(static_cast<double>(t) * _duration);
}

void Spawn::advanceTo(double elapsed) {
  _elapsed = std::max(_elapsed, elapsed);
  for (size_t i = 0; i < _actions.size() && _target; ++i) {
    if (_finished[i]) continue;
    FiniteTimeAction* action = _actions[i].get();
    const double end = action->getDuration();
    const bool ends = elapsed + kTimeEpsilon >= end;
    // A short child ends at its own length while the others go on. With children of 0.5 and 2
    // seconds, an elapsed time of 0.6 gives the first 0.5 and stops it, and gives the second 0.6.
    action->advanceTo(ends ? end : elapsed);
    // If the child has stopped the spawn, stop() has already dealt with this child and its flag.
    if (ends && _target) {
      _finished[i] = true;
      action->stop();
    }
  }
}

// --- Repeat / RepeatForever ---

void RepeatPasses::reset(FiniteTimeAction* inner, Node* target) {
  _inner = inner;
  _target = target;
  _passes = 0;
  // Makes the next advance start the inner action.
  _running = false;
}

void RepeatPasses::stop() {
  if (_running && _inner) _inner->stop();
  _running = false;
  // Also ends the loop over the passes when the inner action stops the repeat from within.
  _target = nullptr;
}

// Returns true once all passes are done, the target is gone or there is no inner action. With a
// length of 0.5 and 3 times, an elapsed time of 1.2 completes two passes and brings the third to
// 0.2.
bool RepeatPasses::advancePasses(double elapsed, uint64_t times) {
  if (!_inner) return true;
  const double length = _inner->getDuration();
  while (_target && _passes < times) {
    if (!_running) {
      _running = true;
      _inner->startWithTarget(_target);
      if (!_target) break;
    }
    // Not length * 0 for the first pass: an endless pass would make that NaN.
    _passStart = _passes == 0 ? 0.0 : length * static_cast<double>(_passes);
    // Pass times are multiples of the length rather than running sums, so rounding does not pile
    // up over many passes.
    _passEnd = _passStart + length;
    if (elapsed + kTimeEpsilon < _passEnd) {
      _inner->advanceTo(elapsed - _passStart);
      return false;
    }
    _inner->advanceTo(length);
    if (!_target) break;
    // Each pass is stopped and started anew, so a MoveBy carries on from where the last pass left
    // the node.
    _inner->stop();
    _running = false;
    ++_passes;
    // Endless passes of no length would never let the frame end.
    if (times == kForever && length <= 0) return false;
  }
  return true;
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  // Checked first because the initialiser reads the action's duration.
  if (!action) return nullptr;
  return make<Repeat>([&](Repeat& a) {
    a._inner = action;
    a._times = times;
    // Zero times gives length 0 and runs no pass. This holds for an endless action too: infinity
    // times 0 is NaN, which setDuration() turns into 0.
    return a.initWithDuration(action->getDuration() * static_cast<float>(times));
  });
}

Repeat* Repeat::clone() const {
  // The inner action is cloned as well, since one action runs on one node at a time.
  return withTag(create(_inner->clone(), _times));
}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _passes.reset(_inner.get(), target);
}

void Repeat::stop() {
  _passes.stop();
  ActionInterval::stop();
}

void Repeat::update(float t) {
  advanceTo(static_cast<double>(t) * _duration);
}

void Repeat::advanceTo(double elapsed) {
  _elapsed = std::max(_elapsed, elapsed);
  // As in Sequence: the float length may round below the passes' exact sum.
  const double exactEnd = static_cast<double>(_inner->getDuration()) * _times;
  if (elapsed + kTimeEpsilon >= _duration) elapsed = std::max(elapsed, exactEnd);
  _passes.advanceTo(elapsed, _times);
}

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
  if (!action) return nullptr;
  return make<RepeatForever>([&](RepeatForever& a) {
    a._inner = action;
    // No length is set here, as the passes have no last one.
    return true;
  });
}

RepeatForever* RepeatForever::clone() const {
  return withTag(create(_inner->clone()));
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _elapsed = 0;
  _passes.reset(_inner.get(), target);
}

void RepeatForever::stop() {
  _passes.stop();
  Action::stop();
}

void RepeatForever::step(float dt) {
  // Time since the start, not within a pass; the pass it falls in is worked out from the total.
  _elapsed += dt;
  _passes.advanceTo(_elapsed, RepeatPasses::kForever);
}

}  // namespace engine

#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Waits.
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);
  DelayTime* clone() const override;
};

// Moves by an offset. Stacks with other movers: if something else moves the node meanwhile,
// the offset still comes on top of that.
class MoveBy : public ActionIntervalOf<MoveBy> {
 public:
  static MoveBy* create(float duration, const Vec2& delta);
  MoveBy* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) final;

 protected:
  bool initWithDelta(float duration, const Vec2& delta);
  Vec2 _delta;
  Vec2 _start;
  Vec2 _previous;
};

// Moves to a point; ends exactly there.
class MoveTo : public ActionIntervalOf<MoveTo> {
 public:
  static MoveTo* create(float duration, const Vec2& position);
  MoveTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) final;

 private:
  Vec2 _end;
  Vec2 _start;
};

// `jumps` hops of `height` points while moving by an offset; stacks like MoveBy.
class JumpBy : public ActionInterval {
 public:
  static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
  JumpBy* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  bool initWithJump(float duration, const Vec2& delta, float height, int jumps);
  // Offset from the start point at progress t.
  Vec2 offsetAt(float t) const;
  Vec2 _delta;
  float _height = 0;
  int _jumps = 1;
  Vec2 _start;
  Vec2 _previous;
};

// Hops to a point and lands exactly on it.
class JumpTo : public JumpBy {
 public:
  static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
  JumpTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  Vec2 _end;
};

// Scales to a factor (both axes, or each its own).
class ScaleTo : public ActionIntervalOf<ScaleTo> {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float scaleX, float scaleY);
  ScaleTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) final;

 protected:
  bool initWithScale(float duration, float scaleX, float scaleY);
  float _endX = 1, _endY = 1;
  float _startX = 1, _startY = 1;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float scale);
  static ScaleBy* create(float duration, float scaleX, float scaleY);
  ScaleBy* clone() const override;
  void startWithTarget(Node* target) override;

 private:
  float _byX = 1, _byY = 1;
};

// Turns to an angle the shorter way round (degrees, clockwise); ends exactly on it.
class RotateTo : public ActionIntervalOf<RotateTo> {
 public:
  static RotateTo* create(float duration, float degrees);
  RotateTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) final;

 private:
  float _end = 0;
  float _start = 0;
  float _diff = 0;
};

// Turns by an angle (degrees, clockwise; negative turns back).
class RotateBy : public ActionIntervalOf<RotateBy> {
 public:
  static RotateBy* create(float duration, float degrees);
  RotateBy* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) final;

 private:
  float _angle = 0;
  float _start = 0;
};

// Fades the node's own opacity to a value; FadeIn and FadeOut go to 255 and 0 from wherever
// the opacity is.
class FadeTo : public ActionIntervalOf<FadeTo> {
 public:
  static FadeTo* create(float duration, uint8_t opacity);
  FadeTo* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) final;

 protected:
  bool initWithOpacity(float duration, uint8_t opacity);
  uint8_t _end = 255;
  uint8_t _start = 255;
};

class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float duration);
  FadeIn* clone() const override;
};

class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float duration);
  FadeOut* clone() const override;
};

// Runs actions one after another. Each starts when the one before ends, in the same frame,
// with the time the frame has left; instant actions at a boundary run in that frame.
class Sequence : public ActionInterval {
 public:
  // Null entries (a failed create) are skipped.
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  static Sequence* create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
  }
  // Any number of actions; a trailing nullptr is allowed and ignored.
  template <class... A>
  static Sequence* create(FiniteTimeAction* first, A... rest) {
    return create(std::vector<FiniteTimeAction*>{first, rest...});
  }
  Sequence* clone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  void advanceTo(double elapsed) override;

 private:
  bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
  std::vector<RefPtr<FiniteTimeAction>> _actions;
  std::vector<double> _starts;  // start time of each action
  double _exactEnd = 0;
  size_t _current = 0;
  bool _currentStarted = false;
};

// Runs actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  static Spawn* create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
  }
  // Any number of actions; a trailing nullptr is allowed and ignored.
  template <class... A>
  static Spawn* create(FiniteTimeAction* first, A... rest) {
    return create(std::vector<FiniteTimeAction*>{first, rest...});
  }
  Spawn* clone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  void advanceTo(double elapsed) override;

 private:
  bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
  std::vector<RefPtr<FiniteTimeAction>> _actions;
  std::vector<bool> _finished;
};

// Plays an action over and over, each pass starting from where the last one left the node;
// a pass that overshoots the frame hands the rest to the next pass. Passes of zero length run
// once per frame.
class RepeatPasses {
 public:
  static constexpr uint64_t kForever = ~uint64_t{0};

  void reset(FiniteTimeAction* inner, Node* target);
  // Brings the passes to `elapsed` seconds after the first began, `times` passes at most.
  // Returns whether they are all done (or the action was stopped meanwhile).
  bool advanceTo(double elapsed, uint64_t times) {
    // Most frames stay inside the running pass: one call to the inner action, no loop.
    if (_running && elapsed + kTimeEpsilon < _passEnd) {
      _inner->advanceTo(elapsed - _passStart);
      return false;
    }
    return advancePasses(elapsed, times);
  }
  void stop();
  uint64_t passesDone() const { return _passes; }

 private:
  bool advancePasses(double elapsed, uint64_t times);

  FiniteTimeAction* _inner = nullptr;
  Node* _target = nullptr;
  uint64_t _passes = 0;
  // Of the running pass, fixed when it starts.
  double _passStart = 0;
  double _passEnd = 0;
  bool _running = false;
};

// Plays an action a number of times.
class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned times);
  Repeat* clone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  void advanceTo(double elapsed) override;
  FiniteTimeAction* getInnerAction() const { return _inner.get(); }

 private:
  RefPtr<FiniteTimeAction> _inner;
  unsigned _times = 1;
  RepeatPasses _passes;
};

// Plays an action until stopped.
class RepeatForever : public Action {
 public:
  static RepeatForever* create(FiniteTimeAction* action);
  RepeatForever* clone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  FiniteTimeAction* getInnerAction() const { return _inner.get(); }

 private:
  RefPtr<FiniteTimeAction> _inner;
  double _elapsed = 0;
  RepeatPasses _passes;
};

}  // namespace engine

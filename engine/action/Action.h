#pragma once

#include <algorithm>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

// Something that changes a node over time. The ActionManager owns running actions: it calls
// startWithTarget() once, then step(dt) every frame with scheduler time until isDone(), then
// stop(). Targets are not retained by the action.
class Action : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  virtual void startWithTarget(Node* target);
  // Ends the action; the target is forgotten.
  virtual void stop();
  // Advances by dt seconds.
  virtual void step(float dt) = 0;
  // Applies progress t in [0, 1]; 1 means finished.
  virtual void update(float t);
  virtual bool isDone() const { return true; }
  // A fresh, unstarted copy with the same parameters (tag included), autoreleased. An action
  // runs on one node at a time; run a clone on the next.
  virtual Action* clone() const = 0;

  Node* getTarget() const { return _target; }
  void setTarget(Node* target) { _target = target; }
  // The node the action was run on (wrappers pass their own target to inner actions).
  Node* getOriginalTarget() const { return _originalTarget; }
  int getTag() const { return _tag; }
  void setTag(int tag) { _tag = tag; }

 protected:
  // For clone(): gives the copy this action's tag.
  template <class T>
  T* withTag(T* copy) const {
    if (copy) copy->setTag(_tag);
    return copy;
  }

  Node* _target = nullptr;
  Node* _originalTarget = nullptr;
  int _tag = kInvalidTag;
};

// An action with a known length.
class FiniteTimeAction : public Action {
 public:
  FiniteTimeAction* clone() const override = 0;
  float getDuration() const { return _duration; }
  // Negative or NaN: 0. An infinite duration never ends (a move over it stands still).
  void setDuration(float duration) { _duration = duration >= 0 ? duration : 0; }
  // Seconds stepped beyond the end once done; a sequence hands them to the next action so
  // that chained timings do not drift by a frame each.
  virtual float getOvershoot() const = 0;
  // Brings the action to the state `elapsed` seconds after its start, forwards only. Sequences,
  // spawns and repeats drive their children this way, in double, so that a child ends in the
  // very frame its parent's clock reaches its end.
  virtual void advanceTo(double elapsed) = 0;

 protected:
  float _duration = 0;
};

// Runs over a duration. Elapsed time is kept in double so that 240 steps of 1/60 reach 4.0.
class ActionInterval : public FiniteTimeAction {
 public:
  bool initWithDuration(float duration) {
    setDuration(duration);
    return true;
  }
  ActionInterval* clone() const override = 0;

  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  float getOvershoot() const override;
  // Default: update() with the progress at `elapsed` (1 once the end is reached).
  void advanceTo(double elapsed) override;
  double getElapsed() const { return _elapsed; }

 protected:
  // Progress at `elapsed`: 0..1, exactly 1 within kTimeEpsilon of the end.
  float progressAt(double elapsed) const {
    if (elapsed + kTimeEpsilon >= _duration) return 1;
    return static_cast<float>(std::clamp(elapsed / _duration, 0.0, 1.0));
  }

  double _elapsed = 0;
};

// Base of an interval action whose update() is final: stepping calls it directly rather than
// through the vtable, since a frame may step thousands of moves and fades.
template <class Self>
class ActionIntervalOf : public ActionInterval {
 public:
  void step(float dt) final { ActionIntervalOf::advanceTo(_elapsed + dt); }
  void advanceTo(double elapsed) final {
    _elapsed = elapsed;
    static_cast<Self*>(this)->update(progressAt(elapsed));
  }
};

// Happens at once: the first step applies it and reports the whole dt as overshoot.
class ActionInstant : public FiniteTimeAction {
 public:
  ActionInstant* clone() const override = 0;
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return _done; }
  float getOvershoot() const override { return _done ? _lastDt : 0; }
  // Applies the action once, whatever the time.
  void advanceTo(double elapsed) override;

 protected:
  bool _done = false;
  float _lastDt = 0;
};

}  // namespace engine

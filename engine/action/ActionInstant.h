#pragma once

#include <functional>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

// Calls a function.
class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> function);
  CallFunc* clone() const override;
  void update(float t) override;

 private:
  std::function<void()> _function;
};

// Calls a function with the node the action runs on.
class CallFuncN : public ActionInstant {
 public:
  static CallFuncN* create(std::function<void(Node*)> function);
  CallFuncN* clone() const override;
  void update(float t) override;

 private:
  std::function<void(Node*)> _function;
};

// Removes the node from its parent, by default with clean-up (its actions and timers end).
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create(bool cleanup = true);
  RemoveSelf* clone() const override;
  void update(float t) override;

 private:
  bool _cleanup = true;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  Show* clone() const override;
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  Hide* clone() const override;
  void update(float t) override;
};

// Puts the node at a point.
class Place : public ActionInstant {
 public:
  static Place* create(const Vec2& position);
  Place* clone() const override;
  void update(float t) override;

 private:
  Vec2 _position;
};

}  // namespace engine

/*
 * Implements actions that take effect in a single update(): calling a function, or removing,
 * showing, hiding or placing the target node. Each is built through make(), and each clone is
 * created afresh from the same parameters with the tag carried over.
 */
#include "engine/action/ActionInstant.h"

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Instant actions need no init of their own; set their fields through the lambda.
template <class T, class Fill>
T* make(Fill&& fill) {
  // Filling in fields cannot fail, so the initialiser reports success.
  return createRef<T>([&](T& action) {
    fill(action);
    return true;
  });
}

}  // namespace

CallFunc* CallFunc::create(std::function<void()> function) {
  return make<CallFunc>([&](CallFunc& a) { a._function = std::move(function); });
}

// The function object is copied with its captures; captured pointers and references still lead to
// the same objects.
CallFunc* CallFunc::clone() const {
  return withTag(create(_function));
}

void CallFunc::update(float) {
  if (!_function) return;
  // Keep the function alive even if the call ends this action's last owner.
  RefPtr<CallFunc> keep(this);
  // The call may stop this action, so no member is read after it.
  _function();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
  return make<CallFuncN>([&](CallFuncN& a) { a._function = std::move(function); });
}

CallFuncN* CallFuncN::clone() const {
  return withTag(create(_function));
}

void CallFuncN::update(float) {
  if (!_function) return;
  // As in CallFunc, the call may drop the last owner while _function is still running.
  RefPtr<CallFuncN> keep(this);
  _function(_target);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
  return make<RemoveSelf>([&](RemoveSelf& a) { a._cleanup = cleanup; });
}

RemoveSelf* RemoveSelf::clone() const {
  return withTag(create(_cleanup));
}

void RemoveSelf::update(float) {
  // Clean-up ends the node's actions, possibly this one, so nothing follows the call.
  if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

Show* Show::create() {
  return make<Show>([](Show&) {});
}

Show* Show::clone() const {
  return withTag(create());
}

void Show::update(float) {
  if (_target) _target->setVisible(true);
}

Hide* Hide::create() {
  return make<Hide>([](Hide&) {});
}

Hide* Hide::clone() const {
  return withTag(create());
}

void Hide::update(float) {
  if (_target) _target->setVisible(false);
}

Place* Place::create(const Vec2& position) {
  return make<Place>([&](Place& a) { a._position = position; });
}

Place* Place::clone() const {
  return withTag(create(_position));
}

void Place::update(float) {
  if (_target) _target->setPosition(_position);
}

}  // namespace engine

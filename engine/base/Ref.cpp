/*
 * Frees each object when its count reaches zero and keeps the list of releases put off until
 * drain(). The count is a plain integer, unlike the atomic s_made, so threads must not change one
 * object's count at once.
 */
#include "engine/base/Ref.h"

#include <algorithm>

#include "engine/base/Refuse.h"

namespace engine {

std::atomic<uint64_t> Ref::s_made{0};

Ref::~Ref() = default;

void Ref::retain() {
  ENGINE_ASSERT(_referenceCount > 0, "retained after its last release");
  ++_referenceCount;
}

void Ref::release() {
  ENGINE_ASSERT(_referenceCount > 0, "released once too often");
  if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::getInstance().addObject(this);
  return this;
}

AutoreleasePool& AutoreleasePool::getInstance() {
  static AutoreleasePool pool;
  return pool;
}

void AutoreleasePool::addObject(Ref* object) {
  // Duplicates are kept: an object added twice is released twice and must own a reference for
  // each.
  if (object) _objects.push_back(object);
}

void AutoreleasePool::drain() {
  // A release that drains again leaves what it added to the loop already running.
  if (_inDrain) return;
  _inDrain = true;
  while (!_objects.empty()) {
    // Destructors may add to _objects during the loop, so the batch is moved out first and
    // newcomers form the next round.
    _draining.swap(_objects);
    for (Ref* object : _draining) object->release();
    _draining.clear();
  }
  _inDrain = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
  return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace engine

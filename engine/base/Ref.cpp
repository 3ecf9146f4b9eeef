/*
 * Keeps the reference count inside the object and defers releases: autorelease() queues one
 * reference in a process-wide pool, which drain() gives up.
 */
#include "engine/base/Ref.h"

#include <algorithm>

#include "engine/base/Refuse.h"

namespace engine {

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
  // Duplicates are kept: an object added twice is released twice, so each call must bring its own
  // reference.
  if (object) _objects.push_back(object);
}

void AutoreleasePool::drain() {
  while (!_objects.empty()) {
    std::vector<Ref*> batch;
    // The batch is detached first because a destructor may add to _objects during the loop; the
    // outer loop then takes those.
    batch.swap(_objects);
    for (Ref* object : batch) object->release();
  }
}

bool AutoreleasePool::contains(const Ref* object) const {
  return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace engine

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

// Intrusive reference count. A new object starts with one reference owned by whoever made
// it; create() hands that reference to the autorelease pool, so an object nobody retains by
// the end of the frame is freed when the Director drains the pool.
class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  void retain();
  // Deletes the object when the count reaches zero.
  void release();
  // Gives one reference to the current pool; it is released when the pool drains.
  Ref* autorelease();
  unsigned getReferenceCount() const { return _referenceCount; }
  // Objects made so far in the process: a frame that makes none starts nothing new (for
  // benchmarks telling steady frames from the others).
  static uint64_t madeCount() { return s_made.load(std::memory_order_relaxed); }

 protected:
  Ref() { s_made.fetch_add(1, std::memory_order_relaxed); }

 private:
  static std::atomic<uint64_t> s_made;
  unsigned _referenceCount = 1;
};

// Objects waiting for their deferred release. Main thread only.
class AutoreleasePool {
 public:
  static AutoreleasePool& getInstance();

  void addObject(Ref* object);
  // Releases every object added so far, including ones added while draining (a destructor
  // that autoreleases something).
  // Both lists keep their capacity, so a steady frame's drain allocates nothing.
  void drain();
  size_t size() const { return _objects.size(); }
  bool contains(const Ref* object) const;

 private:
  std::vector<Ref*> _objects;
  std::vector<Ref*> _draining;  // the batch being released; empty outside drain()
  bool _inDrain = false;
};

// Two-phase construction: allocate, run the init step, autorelease. A failed init frees the
// object and yields null. Usage inside a class:
//   static Sprite* create(const std::string& file) {
//     return createRef<Sprite>([&](Sprite& s) { return s.initWithFile(file); });
//   }
template <class T, class Init>
T* createRef(Init&& init) {
  T* object = new T();
  if (!std::forward<Init>(init)(*object)) {
    delete object;
    return nullptr;
  }
  object->autorelease();
  return object;
}

// The common case: default constructor plus a no-argument init().
template <class T>
T* createRef() {
  return createRef<T>([](T& object) { return object.init(); });
}

}  // namespace engine

#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// Owning smart pointer for Ref objects: retains what it holds, releases on reset/destruction.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  RefPtr(T* object) : _ptr(object) {
    if (_ptr) _ptr->retain();
  }
  RefPtr(const RefPtr& other) : RefPtr(other._ptr) {}
  RefPtr(RefPtr&& other) noexcept : _ptr(other._ptr) { other._ptr = nullptr; }
  template <class U>
  RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
  ~RefPtr() { reset(); }

  RefPtr& operator=(const RefPtr& other) {
    reset(other._ptr);
    return *this;
  }
  RefPtr& operator=(RefPtr&& other) noexcept {
    if (this != &other) {
      T* old = _ptr;
      _ptr = other._ptr;
      other._ptr = nullptr;
      if (old) old->release();
    }
    return *this;
  }
  RefPtr& operator=(T* object) {
    reset(object);
    return *this;
  }

  // Retains the new object before releasing the old one, so resetting to the same object is
  // safe.
  void reset(T* object = nullptr) {
    if (object) object->retain();
    T* old = _ptr;
    _ptr = object;
    if (old) old->release();
  }

  T* get() const { return _ptr; }
  T* operator->() const { return _ptr; }
  T& operator*() const { return *_ptr; }
  explicit operator bool() const { return _ptr != nullptr; }

  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a._ptr == b._ptr; }
  friend bool operator!=(const RefPtr& a, const RefPtr& b) { return a._ptr != b._ptr; }
  friend bool operator==(const RefPtr& a, const T* b) { return a._ptr == b; }
  friend bool operator!=(const RefPtr& a, const T* b) { return a._ptr != b; }

 private:
  T* _ptr = nullptr;
};

}  // namespace engine

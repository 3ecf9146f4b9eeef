/*
 * A vector of raw pointers in which each entry stands for one reference. Adding an object retains
 * it and removing it releases it, so an object held twice is counted twice. Where an object
 * leaves, the list is changed before release(), because that call may run a destructor that
 * reaches this container again. Sorting and swapping only move pointers, so they leave the counts
 * alone.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

// Ordered container of Ref objects that retains what it holds. Iterates as T*.
template <class T>
class RefVector {
 public:
  using iterator = typename std::vector<T*>::iterator;
  using const_iterator = typename std::vector<T*>::const_iterator;

  RefVector() = default;
  RefVector(std::initializer_list<T*> objects) {
    for (T* o : objects) pushBack(o);
  }
  // The pointer copy takes no references by itself, so each entry is retained here to balance the
  // release in clear().
  RefVector(const RefVector& other) : _data(other._data) {
    for (T* o : _data) o->retain();
  }
  RefVector(RefVector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
  ~RefVector() { clear(); }

  RefVector& operator=(const RefVector& other) {
    if (this != &other) {
      // Retained before clear(): an object held by both lists could otherwise be freed here and
      // then copied as a dangling pointer.
      for (T* o : other._data) o->retain();
      clear();
      _data = other._data;
    }
    return *this;
  }
  RefVector& operator=(RefVector&& other) noexcept {
    if (this != &other) {
      clear();
      _data = std::move(other._data);
      other._data.clear();
    }
    return *this;
  }

  size_t size() const { return _data.size(); }
  bool empty() const { return _data.empty(); }
  void reserve(size_t n) { _data.reserve(n); }
  T* at(size_t i) const { return _data.at(i); }
  T* operator[](size_t i) const { return _data[i]; }
  T* front() const { return _data.front(); }
  T* back() const { return _data.back(); }

  iterator begin() { return _data.begin(); }
  iterator end() { return _data.end(); }
  const_iterator begin() const { return _data.begin(); }
  const_iterator end() const { return _data.end(); }

  bool contains(const T* object) const {
    return std::find(_data.begin(), _data.end(), object) != _data.end();
  }
  // Index of the object, or -1.
  long indexOf(const T* object) const {
    auto it = std::find(_data.begin(), _data.end(), object);
    return it == _data.end() ? -1 : static_cast<long>(it - _data.begin());
  }

  void pushBack(T* object) {
    // Null is ignored here and in insert() and replace(), because the loops that retain and
    // release entries do not test for it.
    if (!object) return;
    object->retain();
    _data.push_back(object);
  }
  void insert(size_t index, T* object) {
    if (!object) return;
    object->retain();
    // An index past the end appends: with 3 entries, index 9 inserts at 3.
    _data.insert(_data.begin() + static_cast<long>(std::min(index, _data.size())), object);
  }
  void replace(size_t index, T* object) {
    if (!object || index >= _data.size()) return;
    // Retaining first keeps the object alive when it replaces itself.
    object->retain();
    T* old = _data[index];
    _data[index] = object;
    old->release();
  }
  // Removes the first occurrence; returns whether it was there.
  bool eraseObject(T* object) {
    auto it = std::find(_data.begin(), _data.end(), object);
    if (it == _data.end()) return false;
    _data.erase(it);
    object->release();
    return true;
  }
  void erase(size_t index) {
    if (index >= _data.size()) return;
    T* old = _data[index];
    _data.erase(_data.begin() + static_cast<long>(index));
    old->release();
  }
  void popBack() {
    if (_data.empty()) return;
    T* old = _data.back();
    _data.pop_back();
    old->release();
  }
  void clear() {
    // Release after emptying: a destructor run by release() may look at this container.
    std::vector<T*> old;
    old.swap(_data);
    for (T* o : old) o->release();
  }
  // Unlike erase() and replace(), which ignore a bad index, at() throws std::out_of_range.
  void swap(size_t i, size_t j) { std::swap(_data.at(i), _data.at(j)); }

  // Reorders without touching counts.
  template <class Less>
  void stableSort(Less less) {
    std::stable_sort(_data.begin(), _data.end(), less);
  }

 private:
  std::vector<T*> _data;
};

}  // namespace engine

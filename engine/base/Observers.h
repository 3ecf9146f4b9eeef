#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// What adding an observer hands out; removing by it takes that observer out again. Tokens are
// unique in the process, so one given back to the wrong list removes nothing. An empty token
// (false) stands for no observer.
class ObserverToken {
 public:
  ObserverToken() = default;
  explicit operator bool() const { return _id != 0; }
  bool operator==(const ObserverToken& other) const { return _id == other._id; }
  bool operator!=(const ObserverToken& other) const { return _id != other._id; }

 private:
  template <class... Args>
  friend class ObserverList;
  explicit ObserverToken(uint64_t id) : _id(id) {}
  uint64_t _id = 0;
};

// The observers of one kind of event, called in the order they were added. While they are
// called they may add and remove observers, themselves included: a removed one is not called
// again, an added one first hears the next event. Not thread-safe: an owner used from several
// threads holds its own lock around every call.
template <class... Args>
class ObserverList {
 public:
  using Observer = std::function<void(Args...)>;

  // An empty function adds nothing and gives an empty token.
  ObserverToken add(Observer observer) {
    if (!observer) return {};
    static std::atomic<uint64_t> next{1};
    const ObserverToken token(next++);
    _entries.push_back({token._id, std::make_shared<Observer>(std::move(observer))});
    return token;
  }

  void remove(ObserverToken token) {
    if (!token) return;
    for (Entry& e : _entries) {
      if (e.id == token._id) {
        e.id = 0;  // dropped once no call loop runs over the list
        e.observer = nullptr;
        _dirty = true;
      }
    }
    compact();
  }

  void notify(Args... args) {
    ++_calling;
    const size_t count = _entries.size();  // those added meanwhile wait for the next event
    for (size_t i = 0; i < count; ++i) {
      if (_entries[i].id == 0) continue;
      // Held, not copied: the call may grow the list, and a copy would copy what it captures.
      const std::shared_ptr<Observer> observer = _entries[i].observer;
      (*observer)(args...);
    }
    --_calling;
    compact();
  }

  bool empty() const {
    return std::none_of(_entries.begin(), _entries.end(), [](const Entry& e) { return e.id; });
  }

 private:
  struct Entry {
    uint64_t id = 0;
    std::shared_ptr<Observer> observer;
  };

  void compact() {
    if (_calling > 0 || !_dirty) return;
    _entries.erase(
        std::remove_if(_entries.begin(), _entries.end(), [](const Entry& e) { return e.id == 0; }),
        _entries.end());
    _dirty = false;
  }

  std::vector<Entry> _entries;
  int _calling = 0;
  bool _dirty = false;
};

}  // namespace engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/schedule/Scheduler.h"

namespace engine {

class Action;
class Node;

// Runs actions per target node. Retains each action while it runs, never the target: a node's
// destructor removes its actions, which stops them (their target becomes null) and marks the
// node's entry removed, so an action that frees its own node mid-step touches it no more.
// Touching only the actions keeps a frame over many nodes cheap.
class ActionManager {
 public:
  ActionManager();
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  // Starts the action on the target now; its first step comes in the next frame. An action
  // that is running already (here or inside another action) is refused with a log line. A target
  // new to the manager starts paused if `paused` or if the pause source says so.
  void addAction(Action* action, Node* target, bool paused);
  // The scheduler links itself here, so that a target it paused (pauseTarget, pauseAllTargets)
  // keeps new actions frozen too until it is resumed.
  void setPauseSource(const Scheduler* scheduler) { _pauseSource = scheduler; }
  void removeAction(Action* action);
  void removeActionByTag(int tag, const void* target);
  void removeAllActionsByTag(int tag, const void* target);
  void removeAllActionsFromTarget(const void* target);
  void removeAllActions();
  Action* getActionByTag(int tag, const void* target) const;
  size_t getNumberOfRunningActionsInTarget(const void* target) const;

  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;
  // Targets that have actions, in order of their first action.
  std::vector<const void*> getTargets() const;

  void beginFrame() { _frame.begin(); }
  // Steps every action of every unpaused target; finished actions are stopped and dropped.
  void update(float dt);

 private:
  struct Entry {
    RefPtr<Action> action;
    uint64_t addedFrame = 0;
  };
  // The first entry inline (a node mostly runs one action at a time), the others beside.
  class Entries {
   public:
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    Entry& operator[](size_t i) { return i == 0 ? _first : _more[i - 1]; }
    // The first entry, or an empty one.
    const Entry& first() const { return _first; }
    const Entry& operator[](size_t i) const { return i == 0 ? _first : _more[i - 1]; }
    void push_back(Entry entry);
    // Drops the entries without an action, keeping the order of the others.
    void compact();
    // Moves every entry out, leaving none.
    std::vector<Entry> takeAll();

   private:
    Entry _first;
    std::vector<Entry> _more;
    size_t _size = 0;
  };
  struct Element {
    Node* target = nullptr;
    Entries actions;
    bool paused = false;
    bool removed = false;
    bool holes = false;  // dropped entries not yet compacted
  };
  Element* find(const void* target) const;
  // Drops one running action from its element (stop() included).
  void dropEntry(Element* element, size_t index);
  // Stops and drops an action that has just finished its step.
  void finish(Element* element, size_t index, Action* action);
  void removeElement(Element* element);
  void compact(Element* element);
  void sweep();
  // While actions are stepped, dropped actions wait here for the steps to end.
  void keepUntilStepped(RefPtr<Action> action);
  void releaseDropped();

  // By value, so that a frame walks them in one stream; an Element* holds only until the next
  // target is added or the removed ones are swept.
  std::vector<Element> _elements;
  std::unordered_map<const void*, size_t> _index;
  std::vector<RefPtr<Action>> _dropped;
  FrameCounter _frame;
  const Scheduler* _pauseSource = nullptr;
  bool _updating = false;
  bool _needsSweep = false;
};

}  // namespace engine

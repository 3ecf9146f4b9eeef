#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/base/Prefetch.h"
#include "engine/base/Refuse.h"
#include "engine/scene/Node.h"

namespace engine {

void ActionManager::Entries::push_back(Entry entry) {
  if (_size == 0) {
    _first = std::move(entry);
  } else {
    _more.push_back(std::move(entry));
  }
  ++_size;
}

std::vector<ActionManager::Entry> ActionManager::Entries::takeAll() {
  std::vector<Entry> all;
  all.reserve(_size);
  for (size_t i = 0; i < _size; ++i) all.push_back(std::move((*this)[i]));
  _first = Entry{};
  _more.clear();
  _size = 0;
  return all;
}

void ActionManager::Entries::compact() {
  // In place, so that the entries' storage keeps its capacity.
  size_t kept = 0;
  for (size_t i = 0; i < _size; ++i) {
    Entry& entry = (*this)[i];
    if (!entry.action) continue;
    if (kept != i) (*this)[kept] = std::move(entry);
    ++kept;
  }
  if (kept == 0) _first = Entry{};
  _more.erase(_more.begin() + static_cast<std::ptrdiff_t>(kept > 0 ? kept - 1 : 0), _more.end());
  _size = kept;
}

namespace {

// A frame over many targets waits on memory: each step reads an action and its node that lie
// anywhere in the heap. Asking for them a few targets ahead overlaps those loads.
constexpr size_t kStepAhead = 4;

}  // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
  removeAllActions();
}

ActionManager::Element* ActionManager::find(const void* target) const {
  auto it = _index.find(target);
  return it == _index.end() ? nullptr : const_cast<Element*>(&_elements[it->second]);
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  // A started action has a target until it stops; starting it again would take it from the
  // node (or the sequence) that runs it.
  if (action->getTarget()) {
    ENGINE_REFUSE("the action is already running (tag %d); run a clone instead", action->getTag());
    return;
  }
  Element* element = find(target);
  if (!element) {
    _index[target] = _elements.size();
    element = &_elements.emplace_back();
    element->target = target;
    element->paused = paused || (_pauseSource && _pauseSource->isTargetPaused(target));
  }
  // Keep it alive through startWithTarget, which may run game code.
  RefPtr<Action> keep(action);
  element->actions.push_back(Entry{keep, _frame.current()});
  action->startWithTarget(target);
}

void ActionManager::dropEntry(Element* element, size_t index) {
  RefPtr<Action> action = std::move(element->actions[index].action);
  element->holes = true;
  if (action) action->stop();
  if (_updating) {
    keepUntilStepped(std::move(action));
  } else {
    compact(element);
  }
}

void ActionManager::keepUntilStepped(RefPtr<Action> action) {
  if (action) _dropped.push_back(std::move(action));
}

void ActionManager::releaseDropped() {
  // One by one, keeping the capacity: a destructor may drop more (released at once, as
  // nothing is stepped now).
  while (!_dropped.empty()) {
    RefPtr<Action> action = std::move(_dropped.back());
    _dropped.pop_back();
  }
}

void ActionManager::compact(Element* element) {
  element->actions.compact();
  element->holes = false;
  if (element->actions.empty()) removeElement(element);
}

void ActionManager::removeElement(Element* element) {
  if (element->removed) return;
  element->removed = true;
  _index.erase(element->target);
  // Release outside the bookkeeping: an action's destructor may call back in here.
  std::vector<Entry> actions = element->actions.takeAll();
  for (auto& entry : actions) {
    if (entry.action) entry.action->stop();
  }
  if (_updating) {
    for (auto& entry : actions) keepUntilStepped(std::move(entry.action));
  }
  // Erased at the end of the next update: removing many targets one by one stays linear.
  _needsSweep = true;
}

void ActionManager::sweep() {
  if (!_needsSweep || _updating) return;
  _needsSweep = false;
  auto firstRemoved =
      std::find_if(_elements.begin(), _elements.end(), [](const Element& e) { return e.removed; });
  const size_t from = static_cast<size_t>(firstRemoved - _elements.begin());
  _elements.erase(
      std::remove_if(firstRemoved, _elements.end(), [](const Element& e) { return e.removed; }),
      _elements.end());
  for (size_t i = from; i < _elements.size(); ++i) _index[_elements[i].target] = i;
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  Element* element = find(action->getOriginalTarget());
  if (!element) return;
  for (size_t i = 0; i < element->actions.size(); ++i) {
    if (element->actions[i].action.get() == action) {
      dropEntry(element, i);
      return;
    }
  }
}

void ActionManager::removeActionByTag(int tag, const void* target) {
  Element* element = find(target);
  if (!element) return;
  for (size_t i = 0; i < element->actions.size(); ++i) {
    Action* action = element->actions[i].action.get();
    if (action && action->getTag() == tag) {
      dropEntry(element, i);
      return;
    }
  }
}

void ActionManager::removeAllActionsByTag(int tag, const void* target) {
  Element* element = find(target);
  if (!element) return;
  bool wasUpdating = _updating;
  _updating = true;  // compact once at the end
  for (size_t i = 0; i < element->actions.size(); ++i) {
    Action* action = element->actions[i].action.get();
    if (action && action->getTag() == tag) dropEntry(element, i);
  }
  _updating = wasUpdating;
  if (!_updating) {
    compact(element);
    releaseDropped();
  }
}

void ActionManager::removeAllActionsFromTarget(const void* target) {
  if (Element* element = find(target)) removeElement(element);
}

void ActionManager::removeAllActions() {
  for (size_t i = 0; i < _elements.size(); ++i) removeElement(&_elements[i]);
}

Action* ActionManager::getActionByTag(int tag, const void* target) const {
  Element* element = find(target);
  if (!element) return nullptr;
  for (size_t i = 0; i < element->actions.size(); ++i) {
    const Entry& entry = element->actions[i];
    if (entry.action && entry.action->getTag() == tag) return entry.action.get();
  }
  return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const void* target) const {
  Element* element = find(target);
  if (!element) return 0;
  size_t count = 0;
  for (size_t i = 0; i < element->actions.size(); ++i) {
    if (element->actions[i].action) ++count;
  }
  return count;
}

void ActionManager::pauseTarget(const void* target) {
  if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(const void* target) {
  if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const void* target) const {
  Element* element = find(target);
  return element && element->paused;
}

std::vector<const void*> ActionManager::getTargets() const {
  std::vector<const void*> targets;
  for (const Element& element : _elements) {
    if (!element.removed) targets.push_back(element.target);
  }
  return targets;
}

void ActionManager::finish(Element* element, size_t index, Action* action) {
  // Unless its step removed it (or everything) meanwhile.
  if (element->removed || index >= element->actions.size()) return;
  Entry& entry = element->actions[index];
  if (entry.action.get() != action) return;
  const RefPtr<Action> done = std::move(entry.action);
  element->holes = true;
  done->stop();
}

void ActionManager::update(float dt) {
  _frame.begin();
  const uint64_t frame = _frame.current();
  bool wasUpdating = _updating;
  _updating = true;
  // Elements added meanwhile only hold actions of this frame, which wait for the next.
  const size_t count = _elements.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kStepAhead < count) {
      const Element& ahead = _elements[i + kStepAhead];
      prefetch(ahead.actions.first().action.get());
      prefetch(ahead.target);
    }
    // Fetched anew after every step: a step that gives a new node actions may move the
    // elements.
    Element* element = &_elements[i];
    for (size_t j = 0; j < element->actions.size() && !element->removed && !element->paused; ++j) {
      const Entry& entry = element->actions[j];
      // A step may drop its own action or free its node: what is dropped meanwhile is kept
      // until the steps are over, so no reference is taken around each step.
      Action* const action = entry.action.get();
      if (action && entry.addedFrame != frame) {
        action->step(dt);
        if (action->isDone()) finish(&_elements[i], j, action);
      }
      element = &_elements[i];
    }
    // Compacting while updating only marks an emptied element; the sweep below erases it.
    if (element->holes && !element->removed) compact(element);
  }
  _updating = wasUpdating;
  if (!_updating) releaseDropped();
  sweep();
  _frame.end();
}

}  // namespace engine

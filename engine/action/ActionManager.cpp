#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
  removeAllActions();
}

ActionManager::Element* ActionManager::find(const void* target) const {
  auto it = _index.find(target);
  return it == _index.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  // A started action has a target until it stops; starting it again would take it from the
  // node (or the sequence) that runs it.
  if (action->getTarget()) {
    log("action: already running (tag %d); run a clone instead", action->getTag());
    return;
  }
  Element* element = find(target);
  if (!element) {
    _elements.push_back(std::make_unique<Element>());
    element = _elements.back().get();
    element->target = target;
    element->paused = paused || (_pauseSource && _pauseSource->isTargetPaused(target));
    _index[target] = element;
  }
  // Keep it alive through startWithTarget, which may run game code.
  RefPtr<Action> keep(action);
  element->actions.push_back(Entry{keep, _frame.current()});
  action->startWithTarget(target);
}

void ActionManager::dropEntry(Element* element, size_t index) {
  RefPtr<Action> action = std::move(element->actions[index].action);
  element->actions[index].action = nullptr;
  element->holes = true;
  if (action) action->stop();
  if (!_updating) compact(element);
}

void ActionManager::compact(Element* element) {
  auto& actions = element->actions;
  actions.erase(
      std::remove_if(actions.begin(), actions.end(), [](const Entry& e) { return !e.action; }),
      actions.end());
  element->holes = false;
  if (actions.empty()) removeElement(element);
}

void ActionManager::removeElement(Element* element) {
  if (element->removed) return;
  element->removed = true;
  _index.erase(element->target);
  // Release outside the bookkeeping: an action's destructor may call back in here.
  std::vector<Entry> actions;
  actions.swap(element->actions);
  for (auto& entry : actions) {
    if (entry.action) entry.action->stop();
  }
  // Erased at the end of the next update: removing many targets one by one stays linear.
  _needsSweep = true;
}

void ActionManager::sweep() {
  if (!_needsSweep || _updating) return;
  _needsSweep = false;
  _elements.erase(std::remove_if(_elements.begin(), _elements.end(),
                                 [](const std::unique_ptr<Element>& e) { return e->removed; }),
                  _elements.end());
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
  if (!_updating) compact(element);
}

void ActionManager::removeAllActionsFromTarget(const void* target) {
  if (Element* element = find(target)) removeElement(element);
}

void ActionManager::removeAllActions() {
  std::vector<Element*> all;
  for (auto& element : _elements) all.push_back(element.get());
  for (Element* element : all) removeElement(element);
}

Action* ActionManager::getActionByTag(int tag, const void* target) const {
  Element* element = find(target);
  if (!element) return nullptr;
  for (const Entry& entry : element->actions) {
    if (entry.action && entry.action->getTag() == tag) return entry.action.get();
  }
  return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const void* target) const {
  Element* element = find(target);
  if (!element) return 0;
  return static_cast<size_t>(std::count_if(element->actions.begin(), element->actions.end(),
                                           [](const Entry& e) { return e.action != nullptr; }));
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
  for (auto& element : _elements) {
    if (!element->removed) targets.push_back(element->target);
  }
  return targets;
}

void ActionManager::update(float dt) {
  _frame.begin();
  const uint64_t frame = _frame.current();
  bool wasUpdating = _updating;
  _updating = true;
  // Elements added meanwhile only hold actions of this frame, which wait for the next.
  const size_t count = _elements.size();
  for (size_t i = 0; i < count; ++i) {
    Element* element = _elements[i].get();
    if (element->removed || element->paused) continue;
    for (size_t j = 0; j < element->actions.size() && !element->removed && !element->paused; ++j) {
      if (element->actions[j].addedFrame == frame) continue;
      RefPtr<Action> action = element->actions[j].action;
      if (!action) continue;
      action->step(dt);
      if (element->removed) break;
      // Still the same entry (the step may have removed it, or everything) and finished?
      if (j < element->actions.size() && element->actions[j].action == action && action->isDone()) {
        element->actions[j].action = nullptr;
        element->holes = true;
        action->stop();
      }
    }
    // Compacting while updating only marks an emptied element; the sweep below erases it.
    if (!element->removed && element->holes) compact(element);
  }
  _updating = wasUpdating;
  sweep();
  _frame.end();
}

}  // namespace engine

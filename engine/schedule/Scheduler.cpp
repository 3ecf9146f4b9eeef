/*
 * Steps timers, then per-frame updates, then the action manager, for targets known only by
 * address. Cancelling marks an entry, and sweep() removes marked entries once the loops are done,
 * so a callback can cancel any entry, its own included. Each entry records the frame it was added
 * in and is skipped during that frame. A single paused set covers timers and updates, while
 * pauseTarget() and resumeTarget() also inform the action manager. Functions posted from other
 * threads wait in a mutex-guarded queue for runMainThreadFunctions().
 */
#include "engine/schedule/Scheduler.h"

#include <algorithm>

#include "engine/action/ActionManager.h"
#include "engine/base/Geometry.h"

namespace engine {

struct Scheduler::Timer {
  SchedulerCallback callback;
  const void* target = nullptr;
  std::string key;
  double interval = 0;
  double delay = 0;
  // Time counted towards the next run. With an interval, a run subtracts what it used up and the
  // remainder carries over.
  double elapsed = 0;
  // Runs after the first one: 2 means three runs in all.
  unsigned repeat = 0;
  unsigned timesRun = 0;
  bool waitingForDelay = false;
  bool cancelled = false;
  uint64_t addedFrame = 0;
};

struct Scheduler::Update {
  SchedulerCallback callback;
  const void* target = nullptr;
  int priority = 0;
  bool cancelled = false;
  uint64_t addedFrame = 0;
};

// Defined here, where Timer and Update are complete types, because destroying the vectors of
// unique_ptr needs them.
Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// The manager is not owned, and the previous one is called here to detach it, so it must still be
// alive at that point.
void Scheduler::setActionManager(ActionManager* actionManager) {
  if (_actionManager) _actionManager->setPauseSource(nullptr);
  _actionManager = actionManager;
  if (_actionManager) _actionManager->setPauseSource(this);
}

void Scheduler::schedule(SchedulerCallback callback, const void* target, float interval,
                         unsigned repeat, float delay, bool paused, const std::string& key) {
  if (!callback) return;
  unschedule(key, target);
  auto timer = std::make_unique<Timer>();
  timer->callback = std::move(callback);
  timer->target = target;
  timer->key = key;
  timer->interval = std::max(0.0f, interval);
  timer->delay = std::max(0.0f, delay);
  timer->repeat = repeat;
  // Without a delay the first run comes after one full interval, not at once.
  timer->waitingForDelay = delay > 0;
  timer->addedFrame = _frame.current();
  _timers.push_back(std::move(timer));
  // Passing false does not resume a target that is already paused.
  if (paused) _pausedTargets.insert(target);
}

void Scheduler::unschedule(const std::string& key, const void* target) {
  for (auto& timer : _timers) {
    if (!timer->cancelled && timer->target == target && timer->key == key) {
      timer->cancelled = true;
      _needsSweep = true;
    }
  }
  if (!_updating) sweep();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
  return std::any_of(_timers.begin(), _timers.end(), [&](const std::unique_ptr<Timer>& t) {
    return !t->cancelled && t->target == target && t->key == key;
  });
}

void Scheduler::scheduleUpdate(SchedulerCallback callback, const void* target, int priority,
                               bool paused) {
  if (!callback) return;
  unscheduleUpdate(target);
  auto update = std::make_unique<Update>();
  update->callback = std::move(callback);
  update->target = target;
  update->priority = priority;
  update->addedFrame = _frame.current();
  // After every entry of the same or lower priority: equal priorities keep arrival order.
  auto at =
      std::upper_bound(_updates.begin(), _updates.end(), priority,
                       [](int p, const std::unique_ptr<Update>& u) { return p < u->priority; });
  _updates.insert(at, std::move(update));
  if (paused) _pausedTargets.insert(target);
}

void Scheduler::unscheduleUpdate(const void* target) {
  for (auto& update : _updates) {
    if (!update->cancelled && update->target == target) {
      update->cancelled = true;
      _needsSweep = true;
    }
  }
  if (!_updating) sweep();
}

void Scheduler::unscheduleAllForTarget(const void* target) {
  for (auto& timer : _timers) {
    if (timer->target == target && !timer->cancelled) {
      timer->cancelled = true;
      _needsSweep = true;
    }
  }
  // This call also sweeps the timers marked above, unless update() is running; then the sweep
  // waits for its end.
  unscheduleUpdate(target);
  _pausedTargets.erase(target);
  if (_actionManager) _actionManager->removeAllActionsFromTarget(target);
}

void Scheduler::unscheduleTimersForTarget(const void* target) {
  for (auto& timer : _timers) {
    if (timer->target == target && !timer->cancelled) {
      timer->cancelled = true;
      _needsSweep = true;
    }
  }
  unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() {
  for (auto& timer : _timers) timer->cancelled = true;
  for (auto& update : _updates) update->cancelled = true;
  _needsSweep = true;
  _pausedTargets.clear();
  if (!_updating) sweep();
}

void Scheduler::pauseTarget(const void* target) {
  _pausedTargets.insert(target);
  if (_actionManager) _actionManager->pauseTarget(target);
}

void Scheduler::resumeTarget(const void* target) {
  _pausedTargets.erase(target);
  if (_actionManager) _actionManager->resumeTarget(target);
}

bool Scheduler::isTargetPaused(const void* target) const {
  return _pausedTargets.count(target) > 0;
}

Scheduler::TargetSet Scheduler::pauseAllTargets() {
  TargetSet paused;
  auto consider = [&](const void* target) {
    if (!isTargetPaused(target)) paused.insert(target);
  };
  for (auto& timer : _timers) {
    if (!timer->cancelled) consider(timer->target);
  }
  for (auto& update : _updates) {
    if (!update->cancelled) consider(update->target);
  }
  if (_actionManager) {
    for (const void* target : _actionManager->getTargets()) {
      if (!_actionManager->isTargetPaused(target)) paused.insert(target);
    }
  }
  // Pausing starts only after collecting, so the checks above see the state from before the call.
  // Targets already paused are left out, and resumeTargets() will not wake them.
  for (const void* target : paused) pauseTarget(target);
  return paused;
}

void Scheduler::resumeTargets(const TargetSet& targets) {
  for (const void* target : targets) resumeTarget(target);
}

void Scheduler::performInMainThread(std::function<void()> function) {
  if (!function) return;
  std::lock_guard<std::mutex> lock(_queueMutex);
  _queue.push_back(std::move(function));
}

std::function<void(std::function<void()>)> Scheduler::mainThreadPoster() {
  return [this](std::function<void()> function) { performInMainThread(std::move(function)); };
}

void Scheduler::runMainThreadFunctions() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(_queueMutex);
    // The swap keeps the lock short and the calls outside it: a function may post another one
    // without deadlocking on the mutex.
    batch.swap(_queue);
  }
  for (auto& function : batch) function();
}

void Scheduler::beginFrame() {
  // Does not advance the number if the frame is already open, so update() can repeat the call
  // after the Director has made it.
  _frame.begin();
  if (_actionManager) _actionManager->beginFrame();
}

void Scheduler::update(float dt) {
  beginFrame();
  const uint64_t frame = _frame.current();
  _updating = true;

  // Timers. Indexes, not iterators: callbacks may schedule more.
  for (size_t i = 0; i < _timers.size(); ++i) {
    Timer* timer = _timers[i].get();
    if (timer->cancelled || timer->addedFrame == frame || isTargetPaused(timer->target)) continue;
    timer->elapsed += dt;
    if (timer->waitingForDelay) {
      // The epsilon accepts a sum that falls just short of the target through rounding.
      if (timer->elapsed + kTimeEpsilon < timer->delay) continue;
      // Only the delay is taken off, so time beyond it counts towards the first interval.
      timer->elapsed -= timer->delay;
      timer->waitingForDelay = false;
    } else if (timer->interval > 0) {
      if (timer->elapsed + kTimeEpsilon < timer->interval) continue;
      timer->elapsed -= timer->interval;
    } else {
      timer->elapsed = 0;
    }
    // The callback may cancel this timer or pause its target; the timer object stays alive
    // until the sweep, so the running std::function is never destroyed under itself.
    float runDt = timer->interval > 0 ? static_cast<float>(timer->interval) : dt;
    // With interval 0.1 and a first dt of 0.25, 0.1 was taken off above, leaving 0.15 for the
    // first run; the loop takes off another 0.1 for a second run and stops with 0.05 kept for the
    // next frame.
    while (true) {
      bool last = timer->repeat != kRepeatForever && timer->timesRun >= timer->repeat;
      ++timer->timesRun;
      // Marked before the callback, so isScheduled() is already false during the last run, and
      // scheduling the same key there adds a fresh timer.
      if (last) {
        timer->cancelled = true;
        _needsSweep = true;
      }
      timer->callback(runDt);
      if (last || timer->cancelled || isTargetPaused(timer->target) || timer->interval <= 0 ||
          timer->elapsed + kTimeEpsilon < timer->interval) {
        break;
      }
      // An interval shorter than the frame runs as often as the time covers.
      timer->elapsed -= timer->interval;
    }
  }

  for (size_t i = 0; i < _updates.size(); ++i) {
    Update* update = _updates[i].get();
    if (update->cancelled || update->addedFrame == frame || isTargetPaused(update->target)) {
      continue;
    }
    update->callback(dt);
  }

  // Cleared first because sweep() returns at once while it is set.
  _updating = false;
  sweep();
  if (_actionManager) _actionManager->update(dt);
  // Closed after the actions, so whatever they schedule still carries this frame's number and
  // first runs in the next.
  _frame.end();
}

void Scheduler::sweep() {
  if (!_needsSweep || _updating) return;
  // Cleared before anything is destroyed, so a re-entrant call does nothing unless it has marked
  // new entries.
  _needsSweep = false;
  // Move the dead out first: destroying a callback may release objects whose destructors
  // unschedule (and so re-enter this function).
  std::vector<std::unique_ptr<Timer>> deadTimers;
  std::vector<std::unique_ptr<Update>> deadUpdates;
  auto keepTimers =
      std::stable_partition(_timers.begin(), _timers.end(),
                            [](const std::unique_ptr<Timer>& t) { return !t->cancelled; });
  for (auto it = keepTimers; it != _timers.end(); ++it) deadTimers.push_back(std::move(*it));
  _timers.erase(keepTimers, _timers.end());
  // The partition must be stable: scheduleUpdate() searches this list by priority, and equal
  // priorities keep their order of arrival.
  auto keepUpdates =
      std::stable_partition(_updates.begin(), _updates.end(),
                            [](const std::unique_ptr<Update>& u) { return !u->cancelled; });
  for (auto it = keepUpdates; it != _updates.end(); ++it) deadUpdates.push_back(std::move(*it));
  _updates.erase(keepUpdates, _updates.end());
}

}  // namespace engine

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class ActionManager;

// Numbers frames so that work added during a frame first runs in the next one: something
// started at game time T then sees its first dt in the frame that reaches T + dt.
class FrameCounter {
 public:
  void begin() {
    if (!_begun) {
      ++_frame;
      _begun = true;
    }
  }
  void end() { _begun = false; }
  uint64_t current() const { return _frame; }

 private:
  uint64_t _frame = 0;
  bool _begun = false;
};

using SchedulerCallback = std::function<void(float dt)>;

// Timed callbacks and per-frame updates keyed by a target (any object; a node passes
// itself). Paused targets keep their timers, actions included, frozen where they are.
// Main thread only, except performInMainThread.
class Scheduler {
 public:
  static constexpr unsigned kRepeatForever = 0xffffffffu;
  using TargetSet = std::set<const void*>;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `callback` after `delay`, then every `interval` seconds (0: every frame), `repeat`
  // more times (kRepeatForever: until unscheduled). Elapsed time is kept across runs, so an
  // interval of 0.1 fires at exactly 0.1, 0.2, ... of scheduler time. Scheduling the same key
  // on the same target again replaces the timer. `paused` pauses the target.
  void schedule(SchedulerCallback callback, const void* target, float interval, unsigned repeat,
                float delay, bool paused, const std::string& key);
  void unschedule(const std::string& key, const void* target);
  bool isScheduled(const std::string& key, const void* target) const;

  // update(dt) every frame; lower priority runs first, equal priorities in order of arrival.
  void scheduleUpdate(SchedulerCallback callback, const void* target, int priority, bool paused);
  void unscheduleUpdate(const void* target);

  // Timers, update and actions of the target.
  void unscheduleAllForTarget(const void* target);
  // Timers and update only; actions and the paused state stay.
  void unscheduleTimersForTarget(const void* target);
  void unscheduleAll();

  // Pausing covers the target's timers, its update and its actions.
  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;
  // Pauses every target that has timers, an update or actions and is not paused yet; returns
  // exactly those, for resumeTargets.
  TargetSet pauseAllTargets();
  void resumeTargets(const TargetSet& targets);

  // Safe from any thread. The function runs on the main thread at the start of the next
  // frame step, never inside this call.
  void performInMainThread(std::function<void()> function);
  // performInMainThread as a function, for what posts from other threads (the HTTP client,
  // the host bridge). The scheduler must outlive it: the Director's does.
  std::function<void(std::function<void()>)> mainThreadPoster();
  // Runs what was queued before this call; functions queued meanwhile wait for the next.
  void runMainThreadFunctions();

  // The action manager stepped after timers and updates, paused along with its targets.
  void setActionManager(ActionManager* actionManager);
  ActionManager* getActionManager() const { return _actionManager; }

  // The Director opens every frame once its clock has advanced, before frame listeners and
  // queued functions run, so that what they start waits for the next frame; update() closes it.
  void beginFrame();
  // Timers, then updates, then actions.
  void update(float dt);

 private:
  struct Timer;
  struct Update;
  void sweep();

  std::vector<std::unique_ptr<Timer>> _timers;
  std::vector<std::unique_ptr<Update>> _updates;  // sorted by priority
  std::unordered_set<const void*> _pausedTargets;
  ActionManager* _actionManager = nullptr;
  FrameCounter _frame;
  bool _updating = false;
  bool _needsSweep = false;

  std::mutex _queueMutex;
  std::vector<std::function<void()>> _queue;
};

}  // namespace engine

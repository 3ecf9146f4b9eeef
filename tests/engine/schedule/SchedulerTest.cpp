/*
 * Drives a Scheduler with fixed 1/60 s steps and checks in which frames its callbacks run. Most
 * tests use Clock, whose frame counter the callbacks read to note when they ran; the thread test
 * runs the main-thread queue directly. Addresses of local integers serve as targets: they are just
 * identities, and together with a key they name a timer.
 */
#include "engine/schedule/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace engine {
namespace {

constexpr float kFrame = 1.f / 60.f;

// Steps the scheduler frame by frame on a virtual clock and numbers the frames from 1.
struct Clock {
  Scheduler scheduler;
  int frame = 0;
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // Counted before the update, so that a callback sees the number of the frame it runs in.
      ++frame;
      scheduler.update(kFrame);
    }
  }
};

TEST(Scheduler, TimersFireInTheFrameThatReachesTheirTime) {
  struct Case {
    const char* what;
    float interval;
    unsigned repeat;
    float delay;
    std::vector<int> frames;  // frames (1/60 s) in which the callback runs, over 150 frames
  };
  // The repeat count excludes the first run: a 1 s delay fires in frame 60, and two repeats 0.25 s
  // (15 frames) apart follow in 75 and 90.
  const Case cases[] = {
      {"every 0.1 s", 0.1f, Scheduler::kRepeatForever, 0, {6, 12, 18, 24}},
      {"once after 1.5 s", 0, 0, 1.5f, {90}},
      {"1 s delay then 2 more every 0.25 s", 0.25f, 2, 1.f, {60, 75, 90}},
      {"every frame, 2 repeats", 0, 2, 0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clock clock;
    int target = 0;
    std::vector<int> fired;
    clock.scheduler.schedule([&](float) { fired.push_back(clock.frame); }, &target, c.interval,
                             c.repeat, c.delay, false, "t");
    clock.step(150);
    // The endless timer runs 150 / 6 = 25 times, so just its first four runs are compared. Had it
    // run less often, resize would add zeros, which match no frame.
    if (c.repeat == Scheduler::kRepeatForever) fired.resize(c.frames.size());
    EXPECT_EQ(fired, c.frames);
  }
}

TEST(Scheduler, IntervalShorterThanAFrameRunsAsOftenAsTheTimeCovers) {
  Clock clock;
  int target = 0;
  int runs = 0;
  clock.scheduler.schedule([&](float) { ++runs; }, &target, 0.005f, Scheduler::kRepeatForever, 0,
                           false, "fast");
  clock.step(60);
  // A frame covers about 3.3 intervals, so the remainder must carry over; three runs per frame
  // would give 180.
  EXPECT_EQ(runs, 200);  // 1 s / 0.005 s, without drift
}

TEST(Scheduler, RescheduleReplacesAndCallbacksMayUnscheduleThemselves) {
  Clock clock;
  int target = 0;
  int first = 0, second = 0, selfRemoving = 0;
  clock.scheduler.schedule([&](float) { ++first; }, &target, 0, Scheduler::kRepeatForever, 0, false,
                           "k");
  // Same key and same target, so this replaces the timer above before it has run.
  clock.scheduler.schedule([&](float) { ++second; }, &target, 0, Scheduler::kRepeatForever, 0,
                           false, "k");
  clock.scheduler.schedule(
      [&](float) {
        ++selfRemoving;
        // Removes the timer while its own callback is running; the scheduler has to cope with that
        // and not call it again.
        clock.scheduler.unschedule("self", &target);
      },
      &target, 0, Scheduler::kRepeatForever, 0, false, "self");
  clock.step(3);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(selfRemoving, 1);
  EXPECT_FALSE(clock.scheduler.isScheduled("self", &target));
  EXPECT_TRUE(clock.scheduler.isScheduled("k", &target));
}

TEST(Scheduler, WorkAddedDuringAFrameStartsInTheNext) {
  Clock clock;
  int a = 0, b = 0;
  std::vector<int> bFrames;
  // Runs once, in frame 1. The update it adds there must wait, so its first run is in frame 2.
  clock.scheduler.schedule(
      [&](float) {
        clock.scheduler.scheduleUpdate([&](float) { bFrames.push_back(clock.frame); }, &b, 0,
                                       false);
      },
      &a, 0, 0, 0, false, "spawn");
  clock.step(3);
  EXPECT_EQ(bFrames, (std::vector<int>{2, 3}));
}

TEST(Scheduler, UpdatesRunByPriorityThenArrival) {
  Clock clock;
  int t1 = 0, t2 = 0, t3 = 0, t4 = 0;
  std::vector<int> order;
  clock.scheduler.scheduleUpdate([&](float) { order.push_back(1); }, &t1, 5, false);
  clock.scheduler.scheduleUpdate([&](float) { order.push_back(2); }, &t2, 0, false);
  clock.scheduler.scheduleUpdate([&](float) { order.push_back(3); }, &t3, -1, false);
  clock.scheduler.scheduleUpdate([&](float) { order.push_back(4); }, &t4, 0, false);
  clock.step();
  // Lower priorities run first; the two with priority 0 keep the order in which they were added.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 4, 1}));
}

TEST(Scheduler, PauseAllTargetsFreezesAndResumesExactlyThoseItPaused) {
  Clock clock;
  int running = 0, alreadyPaused = 0;
  int runningTicks = 0, pausedTicks = 0;
  clock.scheduler.schedule([&](float) { ++runningTicks; }, &running, 0.5f,
                           Scheduler::kRepeatForever, 0, false, "tick");
  clock.scheduler.scheduleUpdate([&](float) { ++pausedTicks; }, &alreadyPaused, 0, false);
  clock.scheduler.pauseTarget(&alreadyPaused);

  clock.step(45);  // 0.75 s: one tick so far, 0.25 s towards the next
  ASSERT_EQ(runningTicks, 1);

  Scheduler::TargetSet paused = clock.scheduler.pauseAllTargets();
  // The target paused beforehand is not in the set, so resuming the set leaves it paused.
  EXPECT_EQ(paused, Scheduler::TargetSet{&running});
  clock.step(600);
  EXPECT_EQ(runningTicks, 1);

  clock.scheduler.resumeTargets(paused);
  EXPECT_TRUE(clock.scheduler.isTargetPaused(&alreadyPaused));
  // 0.25 s plus 14 frames is about 0.483 s, still short of the 0.5 s interval.
  clock.step(14);
  EXPECT_EQ(runningTicks, 1);
  clock.step(1);  // the frozen 0.25 s were kept: 0.25 s more reach the second tick
  EXPECT_EQ(runningTicks, 2);
  EXPECT_EQ(pausedTicks, 0);
}

TEST(Scheduler, UnscheduleAllForTargetLeavesOthers) {
  Clock clock;
  int a = 0, b = 0;
  int aRuns = 0, bRuns = 0;
  clock.scheduler.schedule([&](float) { ++aRuns; }, &a, 0, Scheduler::kRepeatForever, 0, false,
                           "x");
  clock.scheduler.scheduleUpdate([&](float) { ++aRuns; }, &a, 0, false);
  clock.scheduler.scheduleUpdate([&](float) { ++bRuns; }, &b, 0, false);
  clock.scheduler.pauseTarget(&a);
  clock.scheduler.unscheduleAllForTarget(&a);
  // Unscheduling also forgets the pause, not just the timer and the update.
  EXPECT_FALSE(clock.scheduler.isTargetPaused(&a));
  clock.step(2);
  EXPECT_EQ(aRuns, 0);
  EXPECT_EQ(bRuns, 2);
}

TEST(Scheduler, MainThreadQueueTakesWorkFromAnyThreadAndRunsItOnTheMainThread) {
  Scheduler scheduler;
  const std::thread::id mainThread = std::this_thread::get_id();
  // Atomic because a function run on a worker by mistake would count here from several threads;
  // the plain counter below relies on the main thread running them.
  std::atomic<int> offMain{0};
  int runs = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        scheduler.performInMainThread([&] {
          if (std::this_thread::get_id() != mainThread) ++offMain;
          ++runs;
        });
      }
    });
  }
  // Joining first makes sure that all 4 * 100 functions are queued before the counts are checked.
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(runs, 0);  // never inside performInMainThread

  bool requeuedRan = false;
  scheduler.performInMainThread(
      [&] { scheduler.performInMainThread([&] { requeuedRan = true; }); });
  scheduler.runMainThreadFunctions();
  EXPECT_EQ(runs, 400);
  EXPECT_EQ(offMain, 0);
  EXPECT_FALSE(requeuedRan);  // queued while running: waits for the next frame
  scheduler.runMainThreadFunctions();
  EXPECT_TRUE(requeuedRan);
}

}  // namespace
}  // namespace engine

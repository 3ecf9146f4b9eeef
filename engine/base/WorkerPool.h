#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace engine {

// What a job does when the pool has no thread for it and cannot start one (a loaded phone at
// its thread limit; the browser's page, which has one thread).
enum class WithoutThread {
  RunHere,  // the job runs at once, on the thread that submits it
  Refuse,   // the job does not run: submit answers false and the caller goes its other way
};

namespace detail {
struct PoolJob;
struct PoolState;
struct LaneState;
}  // namespace detail

// A job in a pool's hands. An empty one (a job that ran where it was submitted, or was
// refused) cancels nothing and is never waited for.
class WorkerJob {
 public:
  WorkerJob() = default;
  // Drops the job if it has not begun: true when it will never run. Any thread.
  bool cancel();
  // Returns once the job has run to its end or been dropped. Not from the job itself.
  void wait();

 private:
  friend class WorkerPool;
  explicit WorkerJob(std::shared_ptr<detail::PoolJob> job) : _job(std::move(job)) {}
  std::shared_ptr<detail::PoolJob> _job;
};

// The engine's threads for work made elsewhere: decoding pictures and rasterising glyphs ahead,
// HTTP transfers, opening the sound device, files read ahead. Threads start when work needs
// them, up to a limit, and wait for more work until the pool goes; the process's pool goes at
// exit, dropping what has not begun and joining its threads. Where no thread can be had, each
// job says what it does instead (WithoutThread): that choice is made here and nowhere else.
class WorkerPool {
 public:
  // The process's pool. Whoever keeps jobs in it until exit (a lane in a singleton) asks for it
  // in its own constructor, so that the pool is destroyed after it.
  static WorkerPool& shared();

  explicit WorkerPool(size_t maxThreads = defaultThreads());
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Between 4 and 8: a blocking transfer, two preloaders and files read ahead at once.
  static size_t defaultThreads();

  // Runs `work` on a pool thread, in the order submitted. False only when it was refused.
  bool submit(std::function<void()> work, WithoutThread without, WorkerJob* job = nullptr);

  // Runs what is queued to its end and stops every thread; the next job starts them again.
  // For tests that need a pool without threads.
  void stopThreads();
  size_t threadCount() const;

  // For tests of a system at its thread limit: asked before each thread the pool would start;
  // true makes that start fail as the system's would. Null (the default) fails none.
  using ThreadStartFault = std::function<bool()>;
  static void setThreadStartFault(ThreadStartFault fault);

 private:
  std::shared_ptr<detail::PoolState> _state;
};

// Jobs that run one at a time, in the order posted, on whichever pool thread is free: for work
// whose state one thread at a time may touch (a transport's connection, a font's face).
class WorkerLane {
 public:
  explicit WorkerLane(WorkerPool& pool = WorkerPool::shared());
  // close().
  ~WorkerLane();
  WorkerLane(const WorkerLane&) = delete;
  WorkerLane& operator=(const WorkerLane&) = delete;

  // As WorkerPool::submit; a job refused leaves the lane as it was. After close() every job
  // is refused.
  bool post(std::function<void()> work, WithoutThread without);
  // Drops every job that has not begun.
  void cancelAll();
  // Drops every job that has not begun and returns once the one under way has ended: no job
  // of the lane runs afterwards. The owner of what the jobs touch calls it before that goes.
  void close();

 private:
  WorkerPool& _pool;
  std::shared_ptr<detail::LaneState> _state;
};

}  // namespace engine

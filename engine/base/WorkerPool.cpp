#include "engine/base/WorkerPool.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {
namespace detail {

struct PoolJob {
  enum class Stage { Queued, Begun, Done, Dropped };
  std::mutex mutex;
  std::condition_variable ended;
  std::function<void()> work;
  Stage stage = Stage::Queued;

  void run() {
    std::function<void()> w;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stage != Stage::Queued) return;
      stage = Stage::Begun;
      w = std::move(work);
    }
    // A job that throws on a pool thread would end the program; the jobs catch their own
    // failures, this only keeps a stray one from taking the process down.
    try {
      w();
    } catch (...) {
    }
    w = nullptr;  // what the job holds goes before anyone waiting is told
    std::lock_guard<std::mutex> lock(mutex);
    stage = Stage::Done;
    ended.notify_all();
  }

  bool drop() {
    std::function<void()> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    if (stage == Stage::Queued) {
      stage = Stage::Dropped;
      dropped = std::move(work);
      ended.notify_all();
    }
    return stage == Stage::Dropped;
  }
};

struct PoolState {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<PoolJob>> queue;
  std::vector<std::thread> threads;
  size_t idle = 0;  // threads waiting for a job
  size_t maxThreads = 0;
  bool stopping = false;

  void loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      ++idle;
      wake.wait(lock, [&] { return stopping || !queue.empty(); });
      --idle;
      if (queue.empty()) return;  // stopping, and nothing left to run
      std::shared_ptr<PoolJob> job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      job->run();
      lock.lock();
    }
  }

  // Joins every thread but the calling one (a job that ends the process runs the pool's
  // destructor on a pool thread).
  static void join(std::vector<std::thread>& threads) {
    for (std::thread& t : threads) {
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else if (t.joinable()) {
        t.join();
      }
    }
    threads.clear();
  }
};

struct LaneState {
  std::mutex mutex;
  std::condition_variable idle;
  std::deque<std::function<void()>> jobs;
  bool scheduled = false;  // a drainer is queued in the pool or running
  bool closed = false;
  WorkerJob drainer;

  static void drain(const std::shared_ptr<LaneState>& lane) {
    std::unique_lock<std::mutex> lock(lane->mutex);
    for (;;) {
      if (lane->jobs.empty()) {
        lane->scheduled = false;
        lane->idle.notify_all();
        return;
      }
      std::function<void()> job = std::move(lane->jobs.front());
      lane->jobs.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {
      }
      job = nullptr;
      lock.lock();
    }
  }
};

}  // namespace detail

namespace {

std::mutex& faultMutex() {
  static std::mutex m;
  return m;
}

WorkerPool::ThreadStartFault& startFault() {
  static WorkerPool::ThreadStartFault fault;
  return fault;
}

// A new thread running the pool's loop, or false where the system (or a test) will not start
// one.
bool startThread(const std::shared_ptr<detail::PoolState>& state) {
  WorkerPool::ThreadStartFault fault;
  {
    std::lock_guard<std::mutex> lock(faultMutex());
    fault = startFault();
  }
  try {
    if (fault && fault()) throw std::system_error(EAGAIN, std::generic_category());
    // The thread holds the state, not the pool: a detached one outlives neither.
    state->threads.emplace_back([s = state.get()] { s->loop(); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

bool WorkerJob::cancel() {
  return _job && _job->drop();
}

void WorkerJob::wait() {
  if (!_job) return;
  std::unique_lock<std::mutex> lock(_job->mutex);
  _job->ended.wait(lock, [&] {
    return _job->stage == detail::PoolJob::Stage::Done ||
           _job->stage == detail::PoolJob::Stage::Dropped;
  });
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool;
  return pool;
}

size_t WorkerPool::defaultThreads() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 4, 8);
}

WorkerPool::WorkerPool(size_t maxThreads) : _state(std::make_shared<detail::PoolState>()) {
  _state->maxThreads = maxThreads;
}

WorkerPool::~WorkerPool() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->stopping = true;
    for (auto& job : _state->queue) job->drop();
    _state->queue.clear();
    threads.swap(_state->threads);
  }
  _state->wake.notify_all();
  detail::PoolState::join(threads);
}

bool WorkerPool::submit(std::function<void()> work, WithoutThread without, WorkerJob* handle) {
  auto job = std::make_shared<detail::PoolJob>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(_state->mutex);
    detail::PoolState& s = *_state;
    if (!s.stopping) {
      s.queue.push_back(job);
      const bool needThread = s.queue.size() > s.idle && s.threads.size() < s.maxThreads;
      // A thread that will not start is no loss while others are there to take the job.
      if (!needThread || startThread(_state) || !s.threads.empty()) {
        if (handle) *handle = WorkerJob(job);
        s.wake.notify_one();
        return true;
      }
      s.queue.pop_back();
    }
  }
  if (handle) *handle = WorkerJob();
  if (without == WithoutThread::Refuse) return false;
  job->run();
  return true;
}

void WorkerPool::stopThreads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->stopping = true;
    threads.swap(_state->threads);
  }
  _state->wake.notify_all();
  detail::PoolState::join(threads);
  std::lock_guard<std::mutex> lock(_state->mutex);
  _state->stopping = false;
}

size_t WorkerPool::threadCount() const {
  std::lock_guard<std::mutex> lock(_state->mutex);
  return _state->threads.size();
}

void WorkerPool::setThreadStartFault(ThreadStartFault fault) {
  std::lock_guard<std::mutex> lock(faultMutex());
  startFault() = std::move(fault);
}

WorkerLane::WorkerLane(WorkerPool& pool)
    : _pool(pool), _state(std::make_shared<detail::LaneState>()) {}

WorkerLane::~WorkerLane() {
  close();
}

bool WorkerLane::post(std::function<void()> work, WithoutThread without) {
  std::unique_lock<std::mutex> lock(_state->mutex);
  detail::LaneState& s = *_state;
  if (s.closed) return false;
  s.jobs.push_back(std::move(work));
  if (s.scheduled) return true;
  s.scheduled = true;
  // Asked under the lane's lock, so a job posted meanwhile never counts on a drainer that was
  // refused; the pool runs nothing inline here.
  if (_pool.submit([state = _state] { detail::LaneState::drain(state); }, WithoutThread::Refuse,
                   &s.drainer)) {
    return true;
  }
  if (without == WithoutThread::Refuse) {
    s.jobs.pop_back();  // the lane had no other job: none was scheduled
    s.scheduled = false;
    return false;
  }
  // Here, on this thread, with what others post meanwhile queued behind it.
  lock.unlock();
  detail::LaneState::drain(_state);
  return true;
}

void WorkerLane::cancelAll() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard<std::mutex> lock(_state->mutex);
  dropped.swap(_state->jobs);
}

void WorkerLane::close() {
  std::deque<std::function<void()>> dropped;
  std::unique_lock<std::mutex> lock(_state->mutex);
  detail::LaneState& s = *_state;
  s.closed = true;
  dropped.swap(s.jobs);
  if (s.scheduled && s.drainer.cancel()) s.scheduled = false;
  s.idle.wait(lock, [&] { return !s.scheduled; });
}

}  // namespace engine

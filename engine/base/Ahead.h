#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>

#include "engine/base/WorkerPool.h"

namespace engine {

// Runs `work` (which owns what it reads) on the worker pool, for data made ahead of need; its
// future waits for it, and dropping the future drops the result. Where there is no thread to
// be had (the browser build, or none left) the work runs when its result is first asked for,
// so callers never depend on a thread.
template <class Work>
auto runAhead(Work work) -> std::future<decltype(work())> {
  using Result = decltype(work());
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> result = promise->get_future();
  const bool queued = WorkerPool::shared().submit(
      [promise, work]() mutable {
        try {
          promise->set_value(work());
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      },
      WithoutThread::Refuse);
  if (queued) return result;
  return std::async(std::launch::deferred, std::move(work));
}

// How many of a map's futures (keyed by what they make) are still being made.
template <class FutureMap>
size_t stillRunning(const FutureMap& futures) {
  size_t n = 0;
  for (const auto& f : futures) {
    n += f.second.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
  }
  return n;
}

}  // namespace engine

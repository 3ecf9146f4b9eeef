#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace engine {

// Whether work can be made ahead on other threads: the browser build runs on the page's one.
#ifdef __EMSCRIPTEN__
constexpr bool kAheadThreads = false;
#else
constexpr bool kAheadThreads = true;
#endif

// Runs `work` (which owns what it reads) on a thread of its own, for data made ahead of need;
// its future waits for it, and dropping the future drops the result. Where there is no thread
// to be had (the browser build, or none left) the work runs when its result is first asked
// for, so callers never depend on a thread. The thread is detached: nothing is left to join
// when its future lives in an object kept to the end.
template <class Work>
auto runAhead(Work work) -> std::future<decltype(work())> {
  using Result = decltype(work());
  if (kAheadThreads) {
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    try {
      std::thread([promise, work]() mutable {
        try {
          promise->set_value(work());
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      }).detach();
      return result;
    } catch (const std::system_error&) {
    }
  }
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

#pragma once

#include <future>
#include <system_error>

namespace engine {

// Whether work can be made ahead on other threads: the browser build runs on the page's one.
#ifdef __EMSCRIPTEN__
constexpr bool kAheadThreads = false;
#else
constexpr bool kAheadThreads = true;
#endif

// Runs `work` on a thread of its own, for data made ahead of need; its future waits for it.
// Where there is no thread to be had (the browser build, or none left) the work runs when its
// result is first asked for, so callers never depend on a thread.
template <class Work>
auto runAhead(Work work) -> std::future<decltype(work())> {
  if (kAheadThreads) {
    try {
      return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, std::move(work));
}

}  // namespace engine

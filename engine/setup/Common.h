#pragma once

#include <memory>

#include "engine/http/HttpClient.h"

namespace engine {

// What every platform's backend choice does the same way.

// The process's HTTP client sends through `transport` and delivers completions on the
// Director's main-thread queue.
void installHttpTransport(std::unique_ptr<HttpTransport> transport);

// The game waits for what takes real time on a device: an HTTP answer, or pictures a screen
// waits to have decoded on the worker. A loop that runs faster than real time keeps pace with
// the wall clock meanwhile, so that they arrive at the game time they would there.
bool waitingOnRealTime();

}  // namespace engine

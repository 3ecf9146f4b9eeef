#pragma once

#include <memory>

#include "engine/http/HttpClient.h"

namespace engine {

// What every platform's backend choice does the same way.

// The process's HTTP client sends through `transport` and delivers completions on the
// Director's main-thread queue.
void installHttpTransport(std::unique_ptr<HttpTransport> transport);

}  // namespace engine

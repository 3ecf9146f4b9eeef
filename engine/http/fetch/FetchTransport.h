#pragma once

#include <memory>

#include "engine/http/HttpClient.h"

namespace engine {

// HTTP in the browser through emscripten's fetch API: never blocks, answers on the page's
// main thread (the client then posts them to the frame loop). Cross-origin servers must allow
// the page's origin (CORS); a refused or unreachable one gives status 0.
std::unique_ptr<HttpTransport> createFetchTransport();

}  // namespace engine

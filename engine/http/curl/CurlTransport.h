#pragma once

#include <memory>

#include "engine/http/HttpClient.h"

namespace engine {

// HTTP and HTTPS through libcurl: only those two schemes, redirects followed within them,
// certificates checked. The program installs it through installHttpClient() (engine/setup).
std::unique_ptr<HttpTransport> createCurlTransport();

}  // namespace engine

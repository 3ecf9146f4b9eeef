#pragma once

#include <memory>

#include "engine/http/HttpClient.h"

namespace engine {

// HTTP and HTTPS through libcurl: only those two schemes, redirects followed within them,
// certificates checked. Install it with HttpClient::getInstance().setTransport(...).
std::unique_ptr<HttpTransport> createCurlTransport();

}  // namespace engine

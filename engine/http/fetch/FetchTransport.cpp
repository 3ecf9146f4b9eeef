/*
 * Starts requests through emscripten's fetch and reports each answer from its callback. start()
 * puts the body, headers and completion in a heap InFlight whose pointer travels in `userData`;
 * finish(), set for both success and error, builds the response, frees the InFlight and the fetch,
 * then calls `done`.
 */
#include "engine/http/fetch/FetchTransport.h"

#include <emscripten/fetch.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

// What one request keeps alive until its answer: the body and headers fetch reads from.
struct InFlight {
  HttpTransport::Completion done;
  std::size_t maxBodyBytes = 0;
  std::string body;
  std::vector<std::string> headerText;
  std::vector<const char*> headers;  // name, value, ..., null
};

void finish(emscripten_fetch_t* fetch) {
  auto* flight = static_cast<InFlight*>(fetch->userData);
  HttpResponse response;
  response.status = fetch->status;
  if (fetch->numBytes > flight->maxBodyBytes) {
    response.error = "answer larger than " + std::to_string(flight->maxBodyBytes) + " bytes";
  } else {
    if (fetch->data && fetch->numBytes > 0) {
      response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    }
    // A 404 leaves `error` empty here; the client's deliver() fills in "HTTP status 404".
    response.succeeded = fetch->status >= 200 && fetch->status < 300;
    if (fetch->status == 0) {
      response.error = "no answer (unreachable, timed out or refused by the page's CORS rules)";
    }
  }
  // Moved out before the InFlight is deleted. The body was copied above because closing the fetch
  // frees its data.
  HttpTransport::Completion done = std::move(flight->done);
  delete flight;
  emscripten_fetch_close(fetch);
  done(std::move(response));
}

class FetchTransport : public HttpTransport {
 public:
  // The client gets here only with a job queued under an earlier, blocking transport; send()
  // passes new ones to start().
  HttpResponse perform(const HttpRequest&, const HttpSettings&, const std::atomic<bool>&) override {
    HttpResponse response;
    response.error = "the browser's transport does not block";
    return response;
  }

  bool startsAsync() const override { return true; }

  void start(const HttpRequest& request, const HttpSettings& settings, Completion done) override {
    auto* flight = new InFlight;
    flight->done = std::move(done);
    flight->maxBodyBytes = settings.maxBodyBytes;
    flight->body = request.body;
    for (const auto& [name, value] : request.headers) {
      flight->headerText.push_back(name);
      flight->headerText.push_back(value);
    }
    // Pointers are taken once `headerText` is complete, since a push_back could reallocate it and
    // move the characters of short strings. One header "A: 1" gives "A", "1", null.
    for (const std::string& text : flight->headerText) flight->headers.push_back(text.c_str());
    flight->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, toString(request.method));
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = finish;
    attr.onerror = finish;
    attr.userData = flight;
    attr.requestHeaders = flight->headers.data();
    // Seconds to whole milliseconds: 30.0 becomes 30000.
    attr.timeoutMSecs = static_cast<unsigned long>(std::lround(settings.totalTimeout * 1000));
    if (request.method == HttpMethod::Post) {
      attr.requestData = flight->body.data();
      attr.requestDataSize = flight->body.size();
    }
    emscripten_fetch(&attr, request.url.c_str());
  }
};

}  // namespace

std::unique_ptr<HttpTransport> createFetchTransport() {
  return std::make_unique<FetchTransport>();
}

}  // namespace engine

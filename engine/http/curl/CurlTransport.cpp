#include "engine/http/curl/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include "engine/base/SharedLibrary.h"

namespace engine {
namespace {

constexpr int kMaxRedirects = 5;
constexpr int kPollMs = 50;  // how long an abort may wait

// One easy handle and one multi handle, reused so connections stay open between requests.
struct CurlState {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  char error[CURL_ERROR_SIZE] = {};
};

struct Sink {
  std::string* body;
  std::size_t limit;
  bool overflow = false;
};

// Called by libcurl for each chunk; returning a count other than `n` ends the transfer. With a
// limit of 10 and 8 bytes held, a chunk of 2 is kept, while a chunk of 3 sets `overflow` and
// leaves the 8 in the body.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body->size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body->append(data, n);
  return n;
}

// A line break in a name or value would begin another header line, and a colon would end the name
// early. Colons in the value are allowed.
bool headerIsClean(const std::string& name, const std::string& value) {
  if (name.empty() || name.find_first_of(":\r\n") != std::string::npos) return false;
  return value.find_first_of("\r\n") == std::string::npos;
}

bool schemeAllowed(const std::string& url) {
  auto startsWith = [&](const char* prefix) {
    const std::string p(prefix);
    if (url.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

// libcurl's entry points, resolved by the first request (on the HTTP worker): linked at start,
// libcurl and the score of libraries it pulls in would be loaded before the first frame.
struct CurlApi {
  // clang-format off
#define HANGUL_CURL_FUNCTIONS(X)                                                           \
  X(easy_cleanup) X(easy_getinfo) X(easy_init) X(easy_reset) X(easy_setopt)               \
  X(easy_strerror) X(global_init) X(multi_add_handle) X(multi_cleanup) X(multi_info_read) \
  X(multi_init) X(multi_perform) X(multi_poll) X(multi_remove_handle) X(slist_append)     \
  X(slist_free_all) X(url) X(url_cleanup) X(url_get) X(url_set) X(free)
  // clang-format on
#define HANGUL_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
  HANGUL_CURL_FUNCTIONS(HANGUL_CURL_POINTER)
#undef HANGUL_CURL_POINTER
  SharedLibrary library{"libcurl.so.4"};

  CurlApi() {
#define HANGUL_CURL_LOAD(name) library.resolve(name, "curl_" #name);
    // Each pointer gets the symbol "curl_" plus its own name, so a new function needs only an
    // entry in the list above. global_init is called only while error() is empty, as its pointer
    // may be null otherwise.
    HANGUL_CURL_FUNCTIONS(HANGUL_CURL_LOAD)
#undef HANGUL_CURL_LOAD
    if (error().empty()) global_init(CURL_GLOBAL_DEFAULT);
  }
  const std::string& error() const {
    return library.error();
  }
};

// Loaded once, by the first request; never destroyed, as the transport may go during the
// process's static destruction (the HTTP client's singleton owns it).
const CurlApi& api() {
  static const CurlApi* loaded = new CurlApi();
  return *loaded;
}

// "scheme|host|port|" of an address as libcurl reads it (the port the scheme implies filled
// in, all in lower case), or empty when it does not parse.
std::string origin(const std::string& url) {
  CURLU* parsed = api().url();
  if (!parsed) return "";
  std::string out;
  if (api().url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
      char* text = nullptr;
      if (api().url_get(parsed, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK || !text) {
        out.clear();
        break;
      }
      for (const char* c = text; *c; ++c) {
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      }
      out += '|';
      api().free(text);
    }
  }
  api().url_cleanup(parsed);
  return out;
}

class CurlTransport : public HttpTransport {
 public:
  ~CurlTransport() override {
    // The null checks also keep an unused transport from loading libcurl just to be destroyed.
    if (_s.multi) api().multi_cleanup(_s.multi);
    if (_s.easy) api().easy_cleanup(_s.easy);
  }

  HttpResponse perform(const HttpRequest& request, const HttpSettings& settings,
                       const std::atomic<bool>& abort) override {
    HttpResponse response;
    std::call_once(_started, [this] {
      if (!api().error().empty()) return;
      _s.easy = api().easy_init();
      _s.multi = api().multi_init();
    });
    if (!_s.easy || !_s.multi) {
      response.error = "libcurl could not start";
      if (!api().error().empty()) response.error += " (" + api().error() + ")";
      return response;
    }
    if (!schemeAllowed(request.url)) {
      response.error = "only http and https addresses are fetched";
      return response;
    }
    // libcurl takes the address as a C string: a NUL would make it fetch another one.
    if (std::any_of(request.url.begin(), request.url.end(), [](char c) {
          return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
        })) {
      response.error = "the address holds a space or a control character";
      return response;
    }

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
      if (!headerIsClean(name, value)) {
        api().slist_free_all(headers);
        response.error = "header \"" + name + "\" holds a line break or a colon";
        return response;
      }
      headers = api().slist_append(headers, (name + ": " + value).c_str());
    }

    CURL* easy = _s.easy;
    api().easy_reset(easy);
    _s.error[0] = '\0';
    Sink sink{&response.body, settings.maxBodyBytes};
    api().easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    api().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one at a time, and only where they keep the origin.
    api().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    api().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    api().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, toMs(settings.connectTimeout));
    api().easy_setopt(easy, CURLOPT_TIMEOUT_MS, toMs(settings.totalTimeout));
    api().easy_setopt(easy, CURLOPT_ERRORBUFFER, _s.error);
    // https: the server's certificate must chain to a trusted one and name the host.
    api().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    api().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) api().easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
    api().easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    api().easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    if (headers) api().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (request.method == HttpMethod::Post) {
      api().easy_setopt(easy, CURLOPT_POST, 1L);
      api().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                        static_cast<curl_off_t>(request.body.size()));
      api().easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    } else {
      api().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    CURLcode code = CURLE_OK;
    long status = 0;
    std::string refused;  // why a redirect was not followed
    std::string url = request.url;
    for (int redirects = 0;; ++redirects) {
      code = run(abort);
      api().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      char* location = nullptr;
      if (code != CURLE_OK || abort || status < 300 || status > 399 ||
          api().easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) {
        break;  // an answer, or a redirect without a place: its status tells
      }
      const std::string next = location;
      // A POST re-sent elsewhere would hand its body to whoever the answer names; another
      // scheme, host or port is another server than the one asked.
      if (request.method == HttpMethod::Post) {
        refused = "a redirect of a POST is not followed";
      } else if (origin(next).empty() || origin(next) != origin(url)) {
        refused = "a redirect to another scheme, host or port is not followed";
      } else if (redirects == kMaxRedirects) {
        refused = "more than " + std::to_string(kMaxRedirects) + " redirects";
      }
      if (!refused.empty()) break;
      url = next;
      response.body.clear();
      api().easy_setopt(easy, CURLOPT_URL, url.c_str());
    }
    api().slist_free_all(headers);

    response.status = static_cast<int>(status);
    if (abort) {
      response.error = "aborted at shutdown";
    } else if (sink.overflow) {
      response.error = "body larger than " + std::to_string(settings.maxBodyBytes) + " bytes";
    } else if (code != CURLE_OK) {
      response.error = _s.error[0] ? _s.error : api().easy_strerror(code);
    } else if (!refused.empty()) {
      response.error = refused;
    } else if (status < 200 || status > 299) {
      response.error = "HTTP status " + std::to_string(status);
    } else {
      response.succeeded = true;
    }
    return response;
  }

 private:
  static long toMs(double seconds) {
    // Rounds to the nearest millisecond: 0.25 gives 250.5, cut to 250. Zero or less gives 0, which
    // libcurl takes as its default connect timeout and as no total limit.
    return seconds <= 0 ? 0L : static_cast<long>(seconds * 1000.0 + 0.5);
  }

  // Drives the transfer in short polls so a shutdown does not wait for a slow server.
  CURLcode run(const std::atomic<bool>& abort) {
    api().multi_add_handle(_s.multi, _s.easy);
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0 && !abort) {
      if (api().multi_perform(_s.multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running > 0) api().multi_poll(_s.multi, nullptr, 0, kPollMs, nullptr);
    }
    int left = 0;
    // The transfer's own result arrives as a message; multi_perform() reports only on the multi
    // handle.
    while (CURLMsg* msg = api().multi_info_read(_s.multi, &left)) {
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    }
    if (abort) result = CURLE_ABORTED_BY_CALLBACK;
    // The easy handle must leave the multi handle on every path, or the next request could not add
    // it again.
    api().multi_remove_handle(_s.multi, _s.easy);
    return result;
  }

  CurlState _s;
  std::once_flag _started;  // the handles are made by the first request
};

}  // namespace

std::unique_ptr<HttpTransport> createCurlTransport() {
  return std::make_unique<CurlTransport>();
}

}  // namespace engine

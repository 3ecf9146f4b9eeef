#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Observers.h"

namespace engine {

enum class HttpMethod { Get, Post };
const char* toString(HttpMethod method);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::string body;  // sent with POST only
  HttpHeaders headers;
};

struct HttpResponse {
  bool succeeded = false;  // the transfer worked and the status is 2xx
  int status = 0;          // 0 when no answer arrived
  std::string body;        // the bytes exactly as received (may hold NULs)
  std::string error;       // why it failed; empty when it succeeded
};

struct HttpSettings {
  double connectTimeout = 10.0;  // seconds
  double totalTimeout = 30.0;    // seconds, whole transfer
  std::size_t maxBodyBytes = 16u * 1024u * 1024u;
  // The certificates (PEM) https servers are checked against; empty: the system's.
  std::string caFile;
};

// Moves the bytes of one request. Runs on the client's lane of the worker pool, one request at
// a time.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Returns soon after `abort` turns true (the client is shutting down).
  virtual HttpResponse perform(const HttpRequest& request, const HttpSettings& settings,
                               const std::atomic<bool>& abort) = 0;

  // A transport that must not block (a browser has no threads to block) answers true and
  // does its work in start() instead: called on the main thread, it calls `done` once, later,
  // also on the main thread. The client then runs no worker thread at all.
  using Completion = std::function<void(HttpResponse response)>;
  virtual bool startsAsync() const { return false; }
  virtual void start(const HttpRequest& request, const HttpSettings& settings, Completion done) {
    (void)request;
    (void)settings;
    HttpResponse response;
    response.error = "this transport does not start requests";
    done(std::move(response));
  }
};

// What the desktop trace and tests see: every request when sent, every completion when
// delivered. Both on the main thread.
struct HttpEvent {
  enum class Kind { Request, Done };
  Kind kind = Kind::Request;
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::string body;       // Request: the request body
  int status = 0;         // Done
  bool ok = false;        // Done: the response succeeded
  std::size_t bytes = 0;  // Done: size of the response body
};
using HttpObserver = std::function<void(const HttpEvent&)>;

using HttpCallback = std::function<void(const HttpResponse&)>;

namespace detail {
struct HttpTicket;
}

// A request in the client's hands. Whoever may die before the answer arrives cancels it (or
// keeps an HttpRequestGuard); a cancelled request never calls its callback.
class HttpRequestHandle {
 public:
  HttpRequestHandle() = default;
  void cancel();
  bool isPending() const;  // neither delivered nor cancelled yet

 private:
  friend class HttpClient;
  explicit HttpRequestHandle(std::shared_ptr<detail::HttpTicket> ticket);
  std::shared_ptr<detail::HttpTicket> _ticket;
};

// Cancels every request it holds when it goes away: a member of the owner of the callbacks.
class HttpRequestGuard {
 public:
  HttpRequestGuard() = default;
  HttpRequestGuard(const HttpRequestGuard&) = delete;
  HttpRequestGuard& operator=(const HttpRequestGuard&) = delete;
  ~HttpRequestGuard() { cancelAll(); }

  void add(HttpRequestHandle handle);
  void cancelAll();

 private:
  std::vector<HttpRequestHandle> _handles;
};

// GET and POST on a lane of the worker pool, one at a time in order of submission. Every
// callback runs on the main thread, in a later frame than the call that sent the request; a
// request for which no thread can be had fails there as a network failure would.
class HttpClient {
 public:
  // Hands a function to the main thread; thread-safe. Whoever installs the client gives it
  // (the Director's scheduler queue in the program and the test harness); a client without one
  // refuses requests.
  using MainThreadPost = std::function<void(std::function<void()>)>;

  explicit HttpClient(std::unique_ptr<HttpTransport> transport = nullptr,
                      MainThreadPost post = nullptr);
  // Aborts the transfer in flight, drops what is queued and waits for the transfer's end; no
  // callback runs afterwards.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The process-wide client the game uses. It has no transport until the program sets one.
  static HttpClient& getInstance();

  // Requests sent without a transport fail with an error text.
  void setTransport(std::unique_ptr<HttpTransport> transport);
  void setMainThreadPost(MainThreadPost post);
  void setSettings(const HttpSettings& settings);
  HttpSettings getSettings() const;
  // Observers see every request when sent and every completion when delivered (main thread).
  ObserverToken addObserver(HttpObserver observer);
  void removeObserver(ObserverToken token);

  HttpRequestHandle send(HttpRequest request, HttpCallback callback = nullptr);
  // Requests queued or on the wire: sent, and their transfer not yet over (cancelled ones
  // count until the worker drops them). Thread-safe. A headless loop keeps game time to the
  // wall clock while this is not zero, as a device waits for the network.
  int outstanding() const;
  HttpRequestHandle get(const std::string& url, HttpCallback callback = nullptr,
                        HttpHeaders headers = {});
  HttpRequestHandle post(const std::string& url, const std::string& body,
                         HttpCallback callback = nullptr, HttpHeaders headers = {});

 private:
  struct State;
  struct Job;
  static void perform(State& state, const std::weak_ptr<State>& weak, Job job);
  static void startAsync(const std::shared_ptr<State>& state, Job job);
  static void deliver(std::weak_ptr<State> weak, Job job, HttpResponse response,
                      const MainThreadPost& post);
  std::shared_ptr<State> _state;
};

}  // namespace engine

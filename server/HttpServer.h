#pragma once

// The server's HTTP/1.1 layer for the open internet, on Boost.Beast over Asio: a few threads
// serve every connection without blocking, so a slow or idle client costs a socket and a few
// kilobytes, never a thread. Each request has a deadline from the moment it is awaited to its
// last body byte, header lines are limited in size and number, a body is limited while it
// arrives (chunked or not), a compressed request body is refused, a client address may hold
// only so many connections, and connections are kept alive between requests.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hangulserver {

struct HttpLimits {
  double requestSeconds = 10;         // waiting for, then reading, one request's headers and body
  size_t headerBytes = 16 * 1024;     // request line and header lines: more answers 431
  size_t headerCount = 100;           // header lines: more answers 431
  size_t bodyBytes = 64 * 1024;       // more answers 413, whether sent chunked or not
  size_t connectionsPerAddress = 64;  // 0: no cap (behind a proxy that caps them itself)
  size_t connections = 20000;         // in all; more are closed at once
};

// One request as it came: header names lower-case, values exactly as sent.
struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target before '?', not decoded
  std::string query;   // after '?', not decoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remoteAddress;  // the peer's IP address as text

  // The first value of a header (name in lower case); empty when absent.
  std::string header(const std::string& lowerName) const;
  bool hasHeader(const std::string& lowerName) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Only the first bytes of the body go out, under a Content-Length for all of it, and the
  // connection closes: a fault switch for trying clients against a broken answer.
  bool cutHalfway = false;
  bool headOnly = false;  // a HEAD request: the Content-Length of the body, and no body

  void set(const std::string& name, const std::string& value);
  static HttpResponse text(int status, const std::string& body,
                           const std::string& type = "text/plain; charset=utf-8");
};

// A handler answers once, from any thread, now or later.
using HttpReply = std::function<void(HttpResponse response)>;
using HttpHandler = std::function<void(HttpRequest request, HttpReply reply)>;

struct HttpServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  int threads = 1;
  HttpLimits limits;
  double delaySeconds = 0;  // before each request reaches the handler (a fault switch)
  // A line per refused client and, with logRequests, per answered request; empty: none.
  std::function<void(const std::string& line)> log;
  bool logRequests = true;
};

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds (SO_REUSEPORT, so a port reserved the same way can be taken over), listens with the
  // system's largest backlog and serves on its threads. False with *error.
  bool start(const HttpServerOptions& options, HttpHandler handler, std::string* error);
  // Closes every connection and joins the threads; replies that come later go nowhere.
  void stop();
  int port() const;

  struct State;  // the implementation's, shared with its connections

 private:
  std::shared_ptr<State> _state;
};

}  // namespace hangulserver

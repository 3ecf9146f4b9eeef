#pragma once

// A small HTTP/1.1 load client for loopback tests and benchmarks of the server: many
// keep-alive connections, each sending its next request as soon as the last was answered, the
// latency of every answer, and which requests were acknowledged (answered 2xx).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hangulserver {

struct LoadOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  int connections = 64;
  int threads = 4;
  double seconds = 2;        // how long requests are sent
  uint64_t maxRequests = 0;  // 0: no limit but the time
  // The whole request text for request number `n` (from 0), e.g. a report carrying n.
  std::function<std::string(uint64_t n)> request;
};

struct LoadResult {
  uint64_t acknowledged = 0;  // answered 2xx
  uint64_t refused = 0;       // answered otherwise
  uint64_t broken = 0;        // the connection failed before the answer
  double seconds = 0;
  double perSecond = 0;  // acknowledged per second
  double p50Ms = 0, p99Ms = 0, maxMs = 0;
  std::vector<uint64_t> acknowledgedRequests;  // their numbers, in no order
};

LoadResult runLoad(const LoadOptions& options);

// One request on a connection of its own (from `source`, an address of this machine, when
// given), its answer awaited at most `timeoutSeconds`.
struct Exchange {
  bool answered = false;
  int status = 0;
  std::string head;  // the status line and header lines
  std::string body;
  double ms = 0;  // from connecting to the last byte of the answer
};
Exchange exchange(const std::string& host, int port, const std::string& requestText,
                  double timeoutSeconds, const std::string& source = "");

// A TCP connection to host:port from `source` (an address of this machine; empty: any), or -1.
int openConnection(const std::string& host, int port, const std::string& source = "",
                   bool nonBlocking = false);

// A POST of a form body with its Content-Length.
std::string postRequest(const std::string& path, const std::string& body,
                        const std::string& extraHeaders = "");

}  // namespace hangulserver

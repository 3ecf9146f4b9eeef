/*
 * Puts an HTTP server under load from many connections and times its answers, and also makes
 * single exchanges. runLoad divides its connections among threads; each thread has its own epoll
 * set, connections and counters, shares the request counter, and merges its totals under a mutex
 * when done. On a connection a request is taken, sent as far as the socket allows, and its answer
 * gathered until answerLength finds it whole, and then the next one is taken. exchange goes the
 * same way for one request, with poll instead of epoll.
 */
#include "server/load/HttpLoad.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace hangulserver {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The host must be a numeric IPv4 address, as inet_pton looks up no names. A non-blocking socket
// is returned while its connect may still be under way, so a refused connection shows only at a
// later poll, send or recv. The caller owns the descriptor and closes it.
int connectTo(const std::string& host, int port, bool nonBlocking, const std::string& source) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  const int yes = 1;
  // Otherwise the system could hold back the small last piece of a request, and that wait would be
  // counted as latency.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  if (!source.empty()) {
    // The port stays 0, so the system picks one and only the address is fixed.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      close(fd);
      return -1;
    }
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// How far `in` holds one whole answer: its length, or 0 while incomplete. -1: unreadable.
long answerLength(const std::string& in, int* status, bool* closes) {
  const size_t end = in.find("\r\n\r\n");
  // 0 asks the caller to read more; a head still without its blank line after 64 KiB is given up.
  if (end == std::string::npos) return in.size() > 64 * 1024 ? -1 : 0;
  if (in.compare(0, 5, "HTTP/") != 0) return -1;
  const size_t space = in.find(' ');
  *status = space == std::string::npos ? 0 : std::atoi(in.c_str() + space + 1);
  std::string head = in.substr(0, end);
  // Header names may come in any case. Lowering changes no offsets, so positions found in head
  // stay right.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  *closes = head.find("\r\nconnection: close") != std::string::npos;
  long length = 0;
  const size_t at = head.find("\r\ncontent-length:");
  // 17 is the length of the text searched for, with its line break and colon; atol skips the space
  // after it.
  if (at != std::string::npos) length = std::atol(head.c_str() + at + 17);
  // These answers have no body even if they name a length, as a 304 may; waiting for one would
  // never end.
  if (*status == 304 || *status == 204 || (*status >= 100 && *status < 200)) length = 0;
  // With the blank line at 100 and a length of 20, the whole is 124 bytes: 110 bytes read give 0,
  // and 124 or more give 124.
  const long whole = static_cast<long>(end + 4) + length;
  return static_cast<long>(in.size()) >= whole ? whole : 0;
}

// A worker's slot for one connection, which outlives its sockets: after a close it gets a new fd.
// Epoll events carry its index in the worker's vector, so that vector must keep its size and
// order. busy is set from taking a request until its answer, and watchingOut mirrors what epoll
// was last told, which spares needless epoll_ctl calls.
struct Conn {
  int fd = -1;
  std::string out;
  size_t sent = 0;
  std::string in;
  uint64_t number = 0;
  Clock::time_point started;
  bool busy = false;
  bool watchingOut = false;
};

}  // namespace

// For a non-blocking socket, -1 covers only what fails at once. The caller closes the descriptor.
int openConnection(const std::string& host, int port, const std::string& source, bool nonBlocking) {
  return connectTo(host, port, nonBlocking, source);
}

// extraHeaders is empty or whole lines, each ending in \r\n, since Content-Length follows it
// directly.
std::string postRequest(const std::string& path, const std::string& body,
                        const std::string& extraHeaders) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

LoadResult runLoad(const LoadOptions& o) {
  // Shared by the threads, so no request number is given out twice.
  std::atomic<uint64_t> next{0};
  std::mutex merge;
  LoadResult result;
  std::vector<float> latencies;
  const auto start = Clock::now();
  // Only the taking of new requests stops here; answers still due are awaited up to ten seconds
  // longer.
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  auto worker = [&](int first, int count) {
    std::vector<Conn> conns(static_cast<size_t>(count));
    std::vector<float> mine;
    LoadResult r;
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    // Claims the next number and resets the slot for it. With maxRequests 3, the numbers 0, 1 and
    // 2 are sent and later draws return false. The clock starts after the text is built but before
    // any new connection is opened, so latency includes connecting and leaves out building.
    auto take = [&](Conn& c) {
      const uint64_t n = next++;
      if (o.maxRequests && n >= o.maxRequests) return false;
      c.number = n;
      c.out = o.request(n);
      c.sent = 0;
      c.in.clear();
      c.started = Clock::now();
      c.busy = true;
      return true;
    };
    // Leaves the taken request alone. Writability is watched from the start because it tells when
    // the connect has finished, and pump then sends.
    auto open = [&](size_t i) {
      Conn& c = conns[i];
      c.fd = connectTo(o.host, o.port, true, "");
      if (c.fd < 0) return false;
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLOUT;
      ev.data.u64 = i;
      epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
      c.watchingOut = true;
      return true;
    };
    // Sends what it can; writability is watched only while some of the request is left.
    auto pump = [&](Conn& c) {
      while (c.sent < c.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; the signal would end
        // the process by default.
        const ssize_t w = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (w > 0) {
          c.sent += static_cast<size_t>(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          break;
        } else {
          return false;
        }
      }
      // Epoll reports a writable socket again at each wait, so watching it with nothing left to
      // send would keep the loop spinning.
      const bool want = c.sent < c.out.size();
      if (want != c.watchingOut) {
        epoll_event ev{};
        ev.events = EPOLLIN | (want ? EPOLLOUT : 0u);
        ev.data.u64 = static_cast<uint64_t>(&c - conns.data());
        epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
        c.watchingOut = want;
      }
      return true;
    };
    // fd -1 marks a slot without a socket, so dropping it twice does no harm.
    auto drop = [&](Conn& c) {
      if (c.fd >= 0) {
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
      }
      c.fd = -1;
    };
    int active = 0;
    for (size_t i = 0; i < conns.size(); ++i) {
      if (take(conns[i]) && open(i)) ++active;
    }
    std::vector<epoll_event> events(static_cast<size_t>(std::max(1, count)));
    char buffer[16384];
    (void)first;
    // active counts the slots still at work. The wait ends after 100 ms even without events, so
    // that the deadline is looked at.
    while (active > 0) {
      const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
      if (Clock::now() > end + std::chrono::seconds(10)) break;  // answers that never come
      for (int k = 0; k < n; ++k) {
        Conn& c = conns[events[static_cast<size_t>(k)].data.u64];
        if (c.fd < 0) continue;
        bool failed = (events[static_cast<size_t>(k)].events & (EPOLLERR | EPOLLHUP)) != 0;
        if (!failed) failed = !pump(c);
        // Reads until the socket is empty. The end of the connection sets failed too, but what was
        // read stays in c.in and is still examined below.
        for (;;) {
          if (failed) break;
          const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
          if (got > 0) {
            c.in.append(buffer, static_cast<size_t>(got));
            continue;
          }
          if (got == 0 || !(errno == EAGAIN || errno == EWOULDBLOCK)) failed = true;
          break;
        }
        int status = 0;
        bool closes = false;
        // An answer and the end of the connection may come in one read.
        const long whole = answerLength(c.in, &status, &closes);
        if (whole > 0 && failed) closes = true;
        if (whole > 0) {
          mine.push_back(static_cast<float>(msSince(c.started)));
          if (status >= 200 && status < 300) {
            ++r.acknowledged;
            r.acknowledgedRequests.push_back(c.number);
          } else {
            ++r.refused;
          }
          c.busy = false;
          // The time is tested first, so no number is used up after the end.
          const bool more = Clock::now() < end && take(c);
          if (!more) {
            drop(c);
            --active;
            continue;
          }
          // The request just taken goes out either way: a new socket sends it once epoll finds it
          // writable, while a kept one needs pump now, because its writability is no longer
          // watched.
          if (closes) {
            drop(c);
            if (!open(static_cast<size_t>(&c - conns.data()))) {
              ++r.broken;
              --active;
            }
          } else if (!pump(c)) {
            ++r.broken;
            drop(c);
            --active;
          }
          continue;
        }
        if (failed || whole < 0) {
          ++r.broken;
          drop(c);
          c.busy = false;
          // Try again on a new connection, with a new request.
          if (!(Clock::now() < end && take(c) && open(static_cast<size_t>(&c - conns.data())))) {
            --active;
          }
        }
      }
    }
    for (Conn& c : conns) {
      if (c.busy) ++r.broken;
      drop(c);
    }
    close(ep);
    std::lock_guard<std::mutex> lock(merge);
    result.acknowledged += r.acknowledged;
    result.refused += r.refused;
    result.broken += r.broken;
    result.acknowledgedRequests.insert(result.acknowledgedRequests.end(),
                                       r.acknowledgedRequests.begin(),
                                       r.acknowledgedRequests.end());
    latencies.insert(latencies.end(), mine.begin(), mine.end());
  };
  std::vector<std::thread> threads;
  // No more threads than connections, so none is idle, but at least one.
  const int t = std::max(1, std::min(o.threads, o.connections));
  for (int i = 0; i < t; ++i) {
    // Ten connections on four threads are split 2, 3, 2, 3: the bounds are 0, 2, 5, 7 and 10.
    const int from = o.connections * i / t, to = o.connections * (i + 1) / t;
    threads.emplace_back(worker, from, to - from);
  }
  for (std::thread& th : threads) th.join();
  // Includes the wait for the last answers, so it can exceed the seconds asked for.
  result.seconds = msSince(start) / 1000;
  result.perSecond =
      result.seconds > 0 ? static_cast<double>(result.acknowledged) / result.seconds : 0;
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    // Of five sorted latencies, at(0.5) takes index 2 and at(0.99) index 4; min keeps the index
    // inside the list.
    auto at = [&](double q) {
      return static_cast<double>(latencies[std::min(
          latencies.size() - 1, static_cast<size_t>(q * static_cast<double>(latencies.size())))]);
    };
    result.p50Ms = at(0.5);
    result.p99Ms = at(0.99);
    result.maxMs = latencies.back();
  }
  return result;
}

// One time limit covers connecting, sending and reading. Callers go by answered: status may
// already be set from a head whose body never came in full.
Exchange exchange(const std::string& host, int port, const std::string& requestText,
                  double timeoutSeconds, const std::string& source) {
  Exchange x;
  const auto start = Clock::now();
  const int fd = connectTo(host, port, true, source);
  if (fd < 0) return x;
  size_t sent = 0;
  std::string in;
  char buffer[16384];
  for (;;) {
    const double left = timeoutSeconds * 1000 - msSince(start);
    if (left <= 0) break;
    pollfd p{fd, static_cast<short>(POLLIN | (sent < requestText.size() ? POLLOUT : 0)), 0};
    // Rounded up, so that a remainder under 1 ms does not become a poll that returns at once. A
    // timeout or an interruption goes back to the time check.
    if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
    if (sent < requestText.size() && (p.revents & POLLOUT)) {
      const ssize_t w =
          send(fd, requestText.data() + sent, requestText.size() - sent, MSG_NOSIGNAL);
      if (w > 0)
        sent += static_cast<size_t>(w);
      else if (!(errno == EAGAIN || errno == EWOULDBLOCK))
        break;
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      // The answer is examined after each read, so an end of the stream seen here means it never
      // became whole.
      if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) break;
      if (got > 0) in.append(buffer, static_cast<size_t>(got));
      bool closes = false;
      const long whole = answerLength(in, &x.status, &closes);
      if (whole < 0) break;
      if (whole > 0) {
        x.answered = true;
        x.head = in.substr(0, in.find("\r\n\r\n"));
        x.body = in.substr(in.find("\r\n\r\n") + 4,
                           static_cast<size_t>(whole) - in.find("\r\n\r\n") - 4);
        break;
      }
    }
  }
  x.ms = msSince(start);
  close(fd);
  return x;
}

}  // namespace hangulserver

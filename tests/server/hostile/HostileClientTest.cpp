// `hangul-server` as a process on loopback against clients that try to starve, swell or fool
// it. Each case attacks from other loopback addresses (127.0.0.2 and up) for a few seconds at
// most, and meanwhile a normal client (127.0.0.1) must be answered within a second and the
// server stay under 100 MB resident.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/load/HttpLoad.h"
#include "tests/desktop/ProgramTestSupport.h"

namespace {

using hangulserver::exchange;
using hangulserver::Exchange;
using hangulserver::openConnection;
using hangulserver::postRequest;

const std::string kInit =
    postRequest("/rpc/mobile/other/main/init/v2",
                "os=android&package_name=com.hangulcourse.game&language=korean");
const std::string kEvent =
    "country=korean&event_name=e&os=android&package=p&type=show&language=korean";

class HostileClientTest : public ::testing::Test {
 protected:
  HostileClientTest() {
    // The reports' database in memory where the machine has a memory folder: a report is
    // answered once committed, and a commit's sync on a disk that other work keeps busy can take
    // seconds, which says nothing of the server.
    for (const char* root : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(root) + "/hangul-hostile-XXXXXX";
      if (mkdtemp(pattern.data())) {
        _dir = pattern;
        break;
      }
    }
  }
  ~HostileClientTest() override {
    _server.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

  void start(std::vector<std::string> options = {}) {
    options.push_back("--quiet");
    _server = std::make_unique<programtest::ServerProcess>(options, db(), _dir + "/log");
    ASSERT_FALSE(_server->url().empty()) << programtest::readAll(_dir + "/log");
  }
  std::string db() const { return _dir + "/reports.sqlite"; }
  int port() const { return _server->port(); }

  Exchange ask(const std::string& request, const std::string& source = "") const {
    return exchange("127.0.0.1", port(), request, 2.0, source);
  }

  // The game's own init request is answered, and within a second.
  void expectNormalClientAnswered() const {
    const Exchange x = ask(kInit);
    EXPECT_TRUE(x.answered);
    EXPECT_EQ(x.status, 200);
    EXPECT_LT(x.ms, 1000.0);
  }

  long residentMb() const {
    std::ifstream in("/proc/" + std::to_string(_server->pid()) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    }
    return -1;
  }
  void expectSmall() const {
    const long mb = residentMb();
    EXPECT_GT(mb, 0);
    EXPECT_LT(mb, 100) << "MB resident";
  }

  // Sends `header` and then `more(i)` for i = 0, 1, ... as fast as the server takes it, until
  // the server answers or closes, `limit` bytes are sent, or 5 s pass. The bytes sent, and
  // the status of the answer (0: none seen before the connection ended).
  std::pair<size_t, int> flood(const std::string& header,
                               const std::function<std::string(size_t)>& more, size_t limit) {
    const int fd = openConnection("127.0.0.1", port(), "127.0.0.2");
    EXPECT_GE(fd, 0);
    timeval wait{0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    size_t sent = 0;
    int status = 0;
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string next = header;
    for (size_t i = 0; sent < limit && std::chrono::steady_clock::now() < end; ++i) {
      const ssize_t w = send(fd, next.data(), next.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        sent += static_cast<size_t>(w);
        next =
            w == static_cast<ssize_t>(next.size()) ? more(i) : next.substr(static_cast<size_t>(w));
      }
      char buffer[512];
      const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) answer.append(buffer, static_cast<size_t>(got));
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
      if (answer.size() >= 12) break;
      if (w <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (answer.size() >= 12) status = std::atoi(answer.c_str() + 9);
    close(fd);
    return {sent, status};
  }

  std::string _dir;
  std::unique_ptr<programtest::ServerProcess> _server;
};

// 50 clients each sending a byte a second of an endless request hold a socket each, and the
// request deadline (2 s here) ends them however steadily they trickle.
TEST_F(HostileClientTest, SlowClientsCostASocketAndMeetTheRequestDeadline) {
  start({"--request-timeout", "2"});
  std::vector<int> slow;
  for (int i = 0; i < 50; ++i) {
    slow.push_back(openConnection("127.0.0.1", port(), "127.0.0.2"));
    ASSERT_GE(slow.back(), 0);
    const std::string start = "POST /rpc/mobile/advertise/event HTTP/1.1\r\nHost: a\r\nX-Slow: ";
    send(slow.back(), start.data(), start.size(), MSG_NOSIGNAL);
  }
  const auto begun = std::chrono::steady_clock::now();
  size_t cut = 0;
  for (int second = 0; second < 3; ++second) {
    for (int& fd : slow) {
      if (fd >= 0 && send(fd, "a", 1, MSG_NOSIGNAL) != 1) {
        close(fd);
        fd = -1;
        ++cut;
      }
    }
    for (int i = 0; i < 4; ++i) {
      expectNormalClientAnswered();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  // Past the deadline: every slow connection has been closed by the server.
  for (int& fd : slow) {
    if (fd < 0) continue;
    char c;
    timeval wait{0, 500 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const ssize_t got = recv(fd, &c, 1, 0);
    cut += got == 0 || (got < 0 && errno == ECONNRESET);
    close(fd);
  }
  EXPECT_EQ(cut, 50u);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
  expectSmall();
}

// Idle connections are sockets only; one address holds at most 64 of them (the rest are
// answered 503 and closed), and idle ones from many addresses keep nobody else waiting.
TEST_F(HostileClientTest, IdleConnectionsAreCappedPerAddressAndBlockNobody) {
  start();
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) idle.push_back(openConnection("127.0.0.1", port(), "127.0.0.2"));
  for (int a = 0; a < 30; ++a) {
    for (int i = 0; i < 10; ++i) {
      idle.push_back(openConnection("127.0.0.1", port(), "127.0.1." + std::to_string(a + 1)));
    }
  }
  // The refusals as they come (a busy machine accepts late), then a little longer for any
  // beyond them.
  std::vector<bool> answered(300, false);
  size_t refused = 0;
  auto lookAgain = [&] {
    for (size_t i = 0; i < answered.size(); ++i) {
      char buffer[64];
      const ssize_t got = answered[i] ? 0 : recv(idle[i], buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0 &&
          std::string(buffer, static_cast<size_t>(got)).find(" 503 ") != std::string::npos) {
        answered[i] = true;
        ++refused;
      }
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (refused < 300u - 64u && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lookAgain();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  lookAgain();
  EXPECT_EQ(refused, 300u - 64u);
  for (int i = 0; i < 5; ++i) expectNormalClientAnswered();
  expectSmall();
  for (int fd : idle) close(fd);
}

// A body is limited while it arrives: 300 MB sent chunked (or with a Content-Length) end
// with 413 after the first 64 KiB, and the rest is never read.
TEST_F(HostileClientTest, AHugeBodyIsRefusedWhileItArrives) {
  start();
  const std::string chunk = std::string("10000\r\n") + std::string(0x10000, 'a') + "\r\n";
  struct Case {
    const char* what;
    std::string header;
  } cases[] = {
      {"chunked",
       "POST /rpc/mobile/advertise/event HTTP/1.1\r\nHost: a\r\n"
       "Transfer-Encoding: chunked\r\n\r\n"},
      {"with its length",
       "POST /rpc/mobile/advertise/event HTTP/1.1\r\nHost: a\r\n"
       "Content-Length: 300000000\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [sent, status] = flood(
        c.header, [&](size_t) { return chunk; }, 300u << 20);
    EXPECT_LT(sent, 32u << 20) << "bytes the server let in";
    EXPECT_EQ(status, 413);
    expectNormalClientAnswered();
    expectSmall();
  }
}

// A compressed request body is never inflated: 415 before the body is read.
TEST_F(HostileClientTest, ACompressedBodyIsRefused) {
  start();
  struct Case {
    const char* what;
    std::string request;
  } cases[] = {
      {"63 KB gzip",
       "POST /rpc/mobile/advertise/event HTTP/1.1\r\nHost: a\r\n"
       "Content-Encoding: gzip\r\nContent-Length: 64512\r\n\r\n" +
           std::string(64512, '\x1f')},
      {"1 MB chunked deflate",
       "POST /rpc/mobile/advertise/event HTTP/1.1\r\nHost: a\r\n"
       "Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n" +
           std::string("100000\r\n") + std::string(1 << 20, 'x') + "\r\n0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Exchange x = ask(c.request, "127.0.0.2");
    EXPECT_TRUE(x.answered);
    EXPECT_EQ(x.status, 415);
    expectNormalClientAnswered();
  }
  expectSmall();
  EXPECT_NE(ask("GET /stats.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").body.find("\"events\":[]"),
            std::string::npos)
      << "nothing stored";
}

// Header lines are limited in size and in number: 431, and the connection ends.
TEST_F(HostileClientTest, EndlessOrCountlessHeaderLinesAre431) {
  start();
  const std::string line = "X-Filler: " + std::string(1000, 'h') + "\r\n";
  const auto [sent, status] = flood(
      "GET /icon/home_apps.png HTTP/1.1\r\nHost: a\r\n", [&](size_t) { return line; }, 300u << 20);
  EXPECT_LT(sent, 32u << 20) << "bytes the server let in";
  EXPECT_EQ(status, 431);
  std::string many = "GET /icon/home_apps.png HTTP/1.1\r\nHost: a\r\n";
  for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(ask(many + "\r\n", "127.0.0.2").status, 431);
  expectNormalClientAnswered();
  expectSmall();
}

// A burst of a thousand new connections finds room in the listen backlog (none waits for a
// SYN to be sent again), and 64 keep-alive connections are answered quickly.
TEST_F(HostileClientTest, ABurstOfConnectionsIsNotDroppedByTheBacklog) {
  start({"--per-address-connections", "0"});
  hangulserver::LoadOptions burst;
  burst.port = port();
  burst.connections = 1000;
  burst.threads = 4;
  burst.maxRequests = 1000;
  burst.seconds = 5;
  burst.request = [](uint64_t) { return kInit; };
  const auto b = hangulserver::runLoad(burst);
  EXPECT_EQ(b.acknowledged, 1000u);
  EXPECT_LT(b.maxMs, 1000.0);
  hangulserver::LoadOptions load = burst;
  load.connections = 64;
  load.maxRequests = 0;
  load.seconds = 1;
  const auto l = hangulserver::runLoad(load);
  EXPECT_EQ(l.broken + l.refused, 0u);
  EXPECT_LT(l.p99Ms, 1000.0);
  std::printf("burst of 1000: slowest %.1f ms; 64 connections: %.0f/s, p99 %.2f ms\n", b.maxMs,
              l.perSecond, l.p99Ms);
  expectNormalClientAnswered();
  expectSmall();
}

// The token is compared as it was sent: no percent-decoding, nothing cut at a NUL.
TEST_F(HostileClientTest, TheStatisticsTokenIsComparedAsSent) {
  std::ofstream(_dir + "/token") << "s3cret\n";
  start({"--stats-token-file", _dir + "/token"});
  const std::string proxied = "X-Forwarded-For: 203.0.113.7\r\n";
  struct Case {
    std::string target;
    std::string auth;
    int status;
  } cases[] = {
      {"/stats.json", "Bearer s3cret", 200},
      {"/stats.json", "Bearer s3cret%00junk", 403},
      {"/stats.json", "Bearer s3cre%74", 403},
      {"/stats.json", "Bearer%20s3cret", 403},
      {"/stats.json", "", 403},
      {"/stats.json?token=s3cret", "", 200},
      {"/stats.json?token=s3cret%00junk", "", 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.auth);
    const std::string auth = c.auth.empty() ? "" : "Authorization: " + c.auth + "\r\n";
    EXPECT_EQ(ask("GET " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + proxied + auth + "\r\n")
                  .status,
              c.status);
  }
  expectNormalClientAnswered();
  expectSmall();
}

// A page on another origin cannot report, and a name rebound to this server cannot read the
// statistics; apps, which send no Origin, report as before.
TEST_F(HostileClientTest, OtherOriginsAndReboundNamesAreRefused) {
  start({"--allow-origin", "http://127.0.0.1:8060", "--server-name", "stats.example"});
  const std::string reportPath = "/rpc/mobile/advertise/event";
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {postRequest(reportPath, kEvent, "Origin: http://evil.example\r\n"), 403},
      {postRequest(reportPath, kEvent, "Origin: null\r\n"), 403},
      {postRequest(reportPath, kEvent, "Origin: http://127.0.0.1:8060\r\n"), 200},
      {postRequest(reportPath, kEvent), 200},
      {"GET /stats.json HTTP/1.1\r\nHost: evil.example:" + std::to_string(port()) + "\r\n\r\n",
       421},
      {"GET /stats HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421},
      {"GET /stats.json HTTP/1.1\r\n\r\n", 421},
      {"GET /stats.json HTTP/1.1\r\nHost: stats.example\r\n\r\n", 200},
      {"GET /stats.json HTTP/1.1\r\nHost: localhost:" + std::to_string(port()) + "\r\n\r\n", 200},
      {"GET /stats.json HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n\r\n", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, c.request.find("Content-Type")));
    EXPECT_EQ(ask(c.request).status, c.status);
  }
  const Exchange stats = ask("GET /stats.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_NE(stats.body.find("\"shows\":2"), std::string::npos) << stats.body;
  expectSmall();
}

// 150,000 event names: the statistics come a page at a time from the summary, on a
// connection of their own, and reports meanwhile are acknowledged as quickly as ever.
TEST_F(HostileClientTest, ManyEventNamesNeitherSwellTheStatisticsNorHoldUpReports) {
  {
    // A database of before the summary: the server counts its reports once, when it opens it.
    sqlite3* d = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &d), SQLITE_OK);
    sqlite3_exec(d,
                 "CREATE TABLE reports (id INTEGER PRIMARY KEY, received_ms INTEGER NOT NULL, "
                 "day TEXT NOT NULL, kind TEXT NOT NULL, package TEXT, os TEXT, country TEXT, "
                 "language TEXT, home INTEGER, list INTEGER, banner INTEGER, popup INTEGER, "
                 "target TEXT, event_type TEXT, event_name TEXT, extra TEXT NOT NULL);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
                 "INSERT INTO reports (received_ms, day, kind, language, event_type, event_name, "
                 "extra) SELECT 0, '2026-12-25', 'event', 'korean', 'show', 'event ' || i, '{}' "
                 "FROM n;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(d);
  }
  start();
  std::atomic<bool> done{false};
  std::atomic<size_t> largest{0}, pages{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; !done; ++i) {
        const std::string target = (t % 2 ? "/stats.json?page=" : "/stats?page=") +
                                   std::to_string(1 + (i * 37 + t * 101) % 300);
        const Exchange x = ask("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        if (x.status == 200) ++pages;
        if (x.body.size() > largest) largest = x.body.size();
      }
    });
  }
  // Reports go on until 40 are in and 20 pages were read meanwhile (within 10 s).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int reports = 0;
  for (; (reports < 40 || pages < 20) && std::chrono::steady_clock::now() < deadline; ++reports) {
    const Exchange x = ask(postRequest("/rpc/mobile/advertise/event", kEvent));
    EXPECT_EQ(x.status, 200);
    EXPECT_LT(x.ms, 1000.0);
  }
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_GE(pages.load(), 20u);
  EXPECT_LT(largest.load(), 200u * 1024u) << "bytes of one statistics page";
  // 150,000 names counted on open, and today's one: 301 pages of 500.
  const Exchange counted = ask("GET /stats.json?page=300 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_NE(counted.body.find("\"name\":\"event 99999\""), std::string::npos);
  EXPECT_NE(counted.body.find("\"more\":true"), std::string::npos);
  const Exchange last = ask("GET /stats.json?page=301 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_NE(last.body.find("\"name\":\"e\",\"picture\":\"\",\"shows\":" + std::to_string(reports)),
            std::string::npos)
      << last.body;
  EXPECT_NE(last.body.find("\"more\":false"), std::string::npos);
  expectNormalClientAnswered();
  expectSmall();
}

}  // namespace

/*
 * Checks the HTTP client from sending a request to delivering its answer. Most tests go through
 * the curl transport to a real server on loopback; the later ones plug in transports driven by
 * hand, to control exactly when an answer comes. In either case the client hands its completion to
 * a poster function, and the callback runs only when the test steps the queue behind it. The
 * tests' callbacks can therefore write to plain locals, because they run on the stepping thread.
 * Waits for completions carry a deadline, so a lost one fails the test and does not hang it.
 */
#include "engine/http/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/http/curl/CurlTransport.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"

namespace {

using namespace std::chrono_literals;

// A real HTTP server on loopback, on its own thread.
class LoopbackServer {
 public:
  LoopbackServer() {
    _server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(binaryBody(), "application/octet-stream");
    });
    // The pattern admits digits only, so std::stoul has a number to parse: /size/1001 answers with
    // 1001 bytes.
    _server.Get("/size/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    // Joins the body and the X-Kind header with a bar, so one comparison checks both. A missing
    // header reads as empty: "a=1" without X-Kind comes back as "a=1|".
    _server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body + "|" + req.get_header_value("X-Kind"), "text/plain");
    });
    // Sends the client on to ?to= with ?status= (302 by default).
    const auto redirect = [](const httplib::Request& req, httplib::Response& res) {
      res.status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 302;
      // The query has been decoded by now, so a target that is itself a /redirect URL comes out
      // whole, and a nested chain unwinds one level per hop.
      res.set_header("Location", req.get_param_value("to"));
    };
    _server.Get("/redirect", redirect);
    _server.Post("/redirect", redirect);
    _server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    _server.Get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.matches[1], "text/plain");
    });
    _server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(_mutex);
      // The predicate covers spurious wakeups and also a release that came before the wait, which
      // then returns at once.
      _release.wait(lock, [this] { return _released; });  // until the server goes
      res.set_content("late", "text/plain");
    });
    _server.set_tcp_nodelay(true);  // no Nagle wait between header and body writes
    // Binding happens before the thread starts, so url() has its port as soon as the constructor
    // returns, and letting the system pick the port avoids clashes with other processes.
    _port = _server.bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until stop(), hence the thread. The constructor then polls until
    // the server runs, so neither a request nor the destructor's stop() can come too early.
    _thread = std::thread([this] { _server.listen_after_bind(); });
    while (!_server.is_running()) std::this_thread::sleep_for(1ms);
  }

  // The order matters: held /slow handlers are released first, then the server is stopped, then
  // its thread is joined. With a handler still waiting the join would hang, and destroying a
  // thread that was not joined ends the program.
  ~LoopbackServer() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      // Set under the mutex so that it cannot slip in between a handler's check of the flag and
      // its going to sleep, which would lose the notification.
      _released = true;
    }
    _release.notify_all();
    _server.stop();
    _thread.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
  }

  // Gives 768 bytes, each byte value three times over, since i % 256 starts again at 0 for i = 256
  // and 512. Zero bytes and line ends are among them, so code that treated the body as a C string
  // or as text would cut or change it.
  static std::string binaryBody() {
    std::string body;
    for (int i = 0; i < 3 * 256; ++i) body.push_back(static_cast<char>(i % 256));
    return body;
  }

 private:
  httplib::Server _server;
  int _port = 0;
  std::thread _thread;
  std::mutex _mutex;
  std::condition_variable _release;
  bool _released = false;
};

// Stands in for the main-thread queue: what the worker posts runs only when a frame is stepped.
class FrameQueue {
 public:
  void post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(_mutex);
    _pending.push_back(std::move(fn));
  }
  void step() {
    // The queue is swapped out under the lock and run after it is released. A function that posts
    // again would otherwise deadlock on the mutex; as it is, its post waits for the next step.
    std::vector<std::function<void()>> run;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      run.swap(_pending);
    }
    for (auto& fn : run) fn();
  }
  size_t pending() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _pending.size();
  }

 private:
  std::mutex _mutex;
  std::vector<std::function<void()>> _pending;
};

// A loopback port that was free a moment ago and that nothing listens on.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The braces leave sin_port at zero, which asks bind for any free port; getsockname then reads
  // back the one chosen.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The port is stored in network byte order, so it is converted before it is put into a URL.
  return ntohs(addr.sin_port);
}

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest()
      : client(engine::createCurlTransport(),
               [this](std::function<void()> fn) { frames.post(std::move(fn)); }) {}

  // Steps frames until `done` holds, giving the worker real time in between.
  template <typename Pred>
  void stepUntil(Pred done, std::chrono::milliseconds limit = 5000ms) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      frames.step();
      std::this_thread::sleep_for(1ms);
    }
    // ASSERT_TRUE leaves only this function, so after a timeout the caller records the failure and
    // carries on with its next statement.
    ASSERT_TRUE(done()) << "no completion in time";
  }

  // Turns the asynchronous send into a blocking call. The callback runs inside stepUntil, on this
  // thread, so it can fill the two locals without a lock.
  engine::HttpResponse fetch(const engine::HttpRequest& request) {
    bool done = false;
    engine::HttpResponse result;
    client.send(request, [&](const engine::HttpResponse& r) {
      result = r;
      done = true;
    });
    stepUntil([&] { return done; });
    return result;
  }

  // Members are destroyed in reverse order: the client goes first, while the queue its poster
  // refers to and the server its requests talk to still exist.
  LoopbackServer server;
  FrameQueue frames;
  engine::HttpClient client;
};

TEST_F(HttpClientTest, BinaryGetArrivesByteForByte) {
  const auto r = fetch({engine::HttpMethod::Get, server.url("/bytes"), {}, {}});
  EXPECT_TRUE(r.succeeded);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, LoopbackServer::binaryBody());
  EXPECT_TRUE(r.error.empty());
}

TEST_F(HttpClientTest, PostBodyAndHeadersArriveExactly) {
  // The '=' and '&' signs must come through unescaped: the client is expected to send the body
  // exactly as given.
  const std::string body = "os=android&package_name=a.b&language=korean";
  const auto r = fetch({engine::HttpMethod::Post, server.url("/echo"), body, {{"X-Kind", "init"}}});
  EXPECT_TRUE(r.succeeded);
  EXPECT_EQ(r.body, body + "|init");
}

TEST_F(HttpClientTest, FailuresCarryStatusAndError) {
  engine::HttpSettings settings;
  // Well under stepUntil's 5 s limit, so the /slow case ends by the client's own timeout and not
  // by the test's.
  settings.totalTimeout = 0.3;
  settings.maxBodyBytes = 1000;
  client.setSettings(settings);

  const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
  struct Case {
    const char* name;
    engine::HttpRequest request;
    // Zero where no HTTP status was received. The body over the limit still reports 200, because
    // the status arrives ahead of the body, so success has to be read from succeeded and not from
    // the status.
    int status;
  };
  const Case cases[] = {
      {"status 500", {engine::HttpMethod::Get, server.url("/fail"), {}, {}}, 500},
      {"refused", {engine::HttpMethod::Get, refused, {}, {}}, 0},
      {"slower than the timeout", {engine::HttpMethod::Get, server.url("/slow"), {}, {}}, 0},
      {"body over the limit", {engine::HttpMethod::Get, server.url("/size/1001"), {}, {}}, 200},
      {"not http", {engine::HttpMethod::Get, "file:///etc/hostname", {}, {}}, 0},
      {"header injection",
       {engine::HttpMethod::Get, server.url("/bytes"), {}, {{"X-A", "1\r\nX-B: 2"}}},
       0},
  };
  for (const auto& c : cases) {
    const auto r = fetch(c.request);
    EXPECT_FALSE(r.succeeded) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
  }
  // The limit is inclusive: 1001 bytes failed above, and exactly 1000 must pass.
  const auto atLimit = fetch({engine::HttpMethod::Get, server.url("/size/1000"), {}, {}});
  EXPECT_TRUE(atLimit.succeeded);
  EXPECT_EQ(atLimit.body.size(), 1000u);
}

// A redirect is followed only to the server that was asked, and never for a POST: a captive
// portal or a rewritten answer must not send the init request's body, or fetch a picture,
// from elsewhere.
TEST_F(HttpClientTest, RedirectsStayOnTheServerAskedAndNeverForAPost) {
  // Nothing listens on this port, so a redirect followed by mistake would end in a connection
  // error, whose text differs from the one expected.
  const std::string port = std::to_string(closedPort());
  // The target is encoded so that its own '&' and '=' stay inside the "to" value. Without that, a
  // nested target's "&to=" would be read as a parameter of the outer URL.
  const auto via = [&](const std::string& to, int status = 302) {
    return server.url("/redirect?status=" + std::to_string(status) + "&to=" +
                      httplib::detail::encode_query_param(to));
  };
  std::string chain = server.url("/bytes");
  // Each pass wraps the previous URL in one more redirect, so the chain takes five hops to reach
  // /bytes. Wrapping it once more in the table gives the sixth, one over the limit.
  for (int i = 0; i < 5; ++i) chain = via(chain);
  const char* elsewhere = "a redirect to another scheme, host or port is not followed";
  struct Case {
    const char* name;
    engine::HttpMethod method;
    std::string url;
    const char* error;  // null: followed to /bytes
  };
  const Case cases[] = {
      {"same server", engine::HttpMethod::Get, via(server.url("/bytes")), nullptr},
      {"a relative place", engine::HttpMethod::Get, via("/bytes", 301), nullptr},
      {"five in a row", engine::HttpMethod::Get, chain, nullptr},
      {"six in a row", engine::HttpMethod::Get, via(chain), "more than 5 redirects"},
      {"another host", engine::HttpMethod::Get,
       via("http://127.0.0.2:" + port + "/bytes"), elsewhere},
      {"another port", engine::HttpMethod::Get, via("http://127.0.0.1:" + port + "/bytes", 307),
       elsewhere},
      {"another scheme", engine::HttpMethod::Get, via("https://" + server.url("/bytes").substr(7)),
       elsewhere},
      {"a POST, 307", engine::HttpMethod::Post, via(server.url("/echo"), 307),
       "a redirect of a POST is not followed"},
      {"a POST, 302", engine::HttpMethod::Post, via(server.url("/echo")),
       "a redirect of a POST is not followed"},
  };
  for (const Case& c : cases) {
    const auto r = fetch({c.method, c.url, "os=android", {}});
    if (!c.error) {
      EXPECT_TRUE(r.succeeded) << c.name << ": " << r.error;
      EXPECT_EQ(r.body, LoopbackServer::binaryBody()) << c.name;
    } else {
      EXPECT_FALSE(r.succeeded) << c.name;
      // A refused redirect reports its own status, such as 302 or 307, along with the error.
      EXPECT_GE(r.status, 300) << c.name;
      EXPECT_EQ(r.error, c.error) << c.name;
    }
  }
}

TEST_F(HttpClientTest, CompletionRunsOnlyWhenAFrameIsStepped) {
  bool called = false;
  client.get(server.url("/bytes"), [&](const engine::HttpResponse&) { called = true; });
  EXPECT_FALSE(called);
  // This loop waits without stepping, so the completion must show up as a queued function and not
  // as a call.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (frames.pending() == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(frames.pending(), 1u);
  // Leaves time for a callback wrongly run off the frame to show itself before the check.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(called);
  frames.step();
  EXPECT_TRUE(called);

  // Even an instant failure (no transport) waits for the next frame.
  engine::HttpClient bare(nullptr,
                          [this](std::function<void()> fn) { frames.post(std::move(fn)); });
  engine::HttpResponse failed;
  bool done = false;
  bare.get("http://127.0.0.1:1/", [&](const engine::HttpResponse& r) {
    failed = r;
    done = true;
  });
  // The callback must not run from inside get() either, so a caller never sees its own callback
  // before the call returns.
  EXPECT_FALSE(done);
  stepUntil([&] { return done; });
  EXPECT_FALSE(failed.succeeded);
}

TEST_F(HttpClientTest, ClientOnTheDirectorsQueueDeliversInItsFrames) {
  // Uses the poster of the director's scheduler in place of the fixture's queue, so only
  // mainLoopStep() can deliver the answer.
  engine::HttpClient onFrames(engine::createCurlTransport(),
                              engine::Director::getInstance()->getScheduler()->mainThreadPoster());
  engine::Director* director = engine::Director::getInstance();
  bool called = false;
  std::thread::id thread;
  const uint64_t sentAt = director->getTotalFrames();
  onFrames.get(server.url("/bytes"), [&](const engine::HttpResponse& r) {
    EXPECT_TRUE(r.succeeded);
    called = true;
    thread = std::this_thread::get_id();
  });
  std::this_thread::sleep_for(100ms);  // the answer is in by now, waiting for a frame
  EXPECT_FALSE(called);
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!called && std::chrono::steady_clock::now() < end) {
    director->mainLoopStep(1.0f / 60);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(called);
  // mainLoopStep() is called from this thread, so a callback run by the client's worker would
  // carry another id.
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_GT(director->getTotalFrames(), sentAt);
}

TEST_F(HttpClientTest, QueuedRequestsCompleteInOrder) {
  // Filled in order of delivery. As /n/7 answers "7", entry i must read i, and any swap shows up
  // as a mismatch.
  std::vector<std::string> seen;
  constexpr int kCount = 40;
  for (int i = 0; i < kCount; ++i) {
    client.get(server.url("/n/" + std::to_string(i)),
               [&](const engine::HttpResponse& r) { seen.push_back(r.body); });
  }
  stepUntil([&] { return seen.size() == kCount; });
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(seen[i], std::to_string(i));
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBack) {
  bool cancelledCalled = false;
  bool laterCalled = false;
  {
    // The guard cancels the requests added to it when it is destroyed, which happens here before
    // any frame has been stepped.
    engine::HttpRequestGuard guard;
    guard.add(client.get(server.url("/bytes"),
                         [&](const engine::HttpResponse&) { cancelledCalled = true; }));
  }  // the owner is gone before any frame
  auto handle = client.get(server.url("/n/1"), [&](const engine::HttpResponse&) {});
  EXPECT_TRUE(handle.isPending());
  handle.cancel();
  EXPECT_FALSE(handle.isPending());
  client.get(server.url("/n/2"), [&](const engine::HttpResponse&) { laterCalled = true; });
  // The last request serves as a marker: requests complete in order, so once it has answered, the
  // cancelled one ahead of it would have called back already.
  stepUntil([&] { return laterCalled; });
  EXPECT_FALSE(cancelledCalled);
}

TEST_F(HttpClientTest, ObserverSeesRequestsAndCompletions) {
  std::vector<engine::HttpEvent> events;
  client.addObserver([&](const engine::HttpEvent& e) { events.push_back(e); });
  fetch({engine::HttpMethod::Post, server.url("/echo"), "a=1", {}});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, engine::HttpEvent::Kind::Request);
  EXPECT_EQ(events[0].body, "a=1");
  EXPECT_EQ(events[1].kind, engine::HttpEvent::Kind::Done);
  EXPECT_EQ(events[1].url, server.url("/echo"));
  EXPECT_EQ(events[1].status, 200);
  EXPECT_TRUE(events[1].ok);
  // Counts the answer and not the request: "a=1" plus the bar and an empty X-Kind makes 4 bytes,
  // against 3 sent.
  EXPECT_EQ(events[1].bytes, 4u);
}

TEST_F(HttpClientTest, ShutdownWithRequestsInFlightEndsCleanly) {
  // The server holds every answer until the test ends, so a shutdown that waited would hang.
  bool called = false;
  {
    engine::HttpClient doomed(engine::createCurlTransport(),
                              [this](std::function<void()> fn) { frames.post(std::move(fn)); });
    for (int i = 0; i < 3; ++i) {
      doomed.get(server.url("/slow"), [&](const engine::HttpResponse&) { called = true; });
    }
    std::this_thread::sleep_for(50ms);  // the first one is now waiting on the server
  }
  // Runs whatever the client posted before or during its shutdown; none of it may reach the
  // callback.
  frames.step();
  EXPECT_FALSE(called);
}

// Answers each request only when the test opens the gate.
class GateTransport : public engine::HttpTransport {
 public:
  // Blocks the calling worker until an opening is available or the client aborts. Each answer uses
  // up one opening, and the check before the decrement keeps an aborted wait from taking the count
  // below zero. The URL comes back as the body, so a test can tell which request was answered.
  engine::HttpResponse perform(const engine::HttpRequest& request, const engine::HttpSettings&,
                               const std::atomic<bool>& abort) override {
    std::unique_lock<std::mutex> lock(_mutex);
    _opened.wait(lock, [&] { return _open > 0 || abort; });
    if (_open > 0) --_open;
    engine::HttpResponse response;
    response.succeeded = true;
    response.status = 200;
    response.body = request.url;
    return response;
  }
  // Openings add up, so one made before a request reaches the gate is kept for it.
  void open(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    _open += count;
    _opened.notify_all();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _opened;
  int _open = 0;
};

TEST(HttpClientOutstandingTest, CountsEveryRequestUntilItsTransferIsOverCancelledOnesToo) {
  auto owned = std::make_unique<GateTransport>();
  // Kept because ownership moves into the client; the pointer is good only as long as that client
  // lives.
  GateTransport* gate = owned.get();
  FrameQueue frames;
  engine::HttpClient client(std::move(owned),
                            [&frames](std::function<void()> fn) { frames.post(std::move(fn)); });
  // Returns the count last seen, so after a timeout the failed expectation prints the real number.
  auto waitFor = [&](int count) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (client.outstanding() != count && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(1ms);
    }
    return client.outstanding();
  };
  std::vector<std::string> answered;
  auto record = [&answered](const engine::HttpResponse& r) { answered.push_back(r.body); };
  EXPECT_EQ(client.outstanding(), 0);
  client.get("http://a/", record);
  engine::HttpRequestHandle b = client.get("http://b/", record);
  client.get("http://c/", record);
  EXPECT_EQ(client.outstanding(), 3);
  b.cancel();  // still queued behind the first: the worker drops it when it gets there
  EXPECT_EQ(client.outstanding(), 3);
  gate->open(1);
  EXPECT_EQ(waitFor(1), 1);  // a done, b dropped, c waiting at the gate
  gate->open(1);
  EXPECT_EQ(waitFor(0), 0);
  // The count has already fallen to 0 without a single frame: it follows transfers, not callbacks.
  // Only this step runs the callbacks.
  frames.step();
  EXPECT_EQ(answered, (std::vector<std::string>{"http://a/", "http://c/"}));

  // A request refused for want of a main-thread queue never counts.
  engine::HttpClient noQueue(std::make_unique<GateTransport>());
  noQueue.get("http://d/");
  EXPECT_EQ(noQueue.outstanding(), 0);
}

}  // namespace

// A transport like the browser's: start() returns at once and the answer comes later, on the
// main thread, when the test says so.
class DeferredTransport : public engine::HttpTransport {
 public:
  struct Pending {
    engine::HttpRequest request;
    Completion done;
  };
  // The vector belongs to the test and must outlive the transport, which lets the test answer a
  // request even after the client and its transport are gone.
  explicit DeferredTransport(std::vector<Pending>* pending) : _pending(pending) {}
  engine::HttpResponse perform(const engine::HttpRequest&, const engine::HttpSettings&,
                               const std::atomic<bool>&) override {
    ADD_FAILURE() << "an asynchronous transport is never asked to block";
    return {};
  }
  bool startsAsync() const override { return true; }
  // Stores a copy of the request with its completion and returns without answering.
  void start(const engine::HttpRequest& request, const engine::HttpSettings&,
             Completion done) override {
    _pending->push_back({request, std::move(done)});
  }

 private:
  std::vector<Pending>* _pending;
};

TEST(HttpClientAsyncTest, AnswersOfANonBlockingTransportArriveInALaterFrameAndOnlyIfWanted) {
  std::vector<DeferredTransport::Pending> pending;
  FrameQueue frames;
  auto client = std::make_unique<engine::HttpClient>(
      std::make_unique<DeferredTransport>(&pending),
      [&frames](std::function<void()> fn) { frames.post(std::move(fn)); });
  std::vector<std::string> answered;
  auto record = [&answered](const engine::HttpResponse& r) {
    answered.push_back(r.succeeded ? r.body : "failed: " + r.error);
  };
  client->get("http://a/", record);
  engine::HttpRequestHandle cancelled = client->get("http://b/", record);
  client->post("http://c/", "x", record);
  // All three have started at once, where a blocking transport would hold the second back until
  // the first was over.
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[2].request.body, "x");
  EXPECT_EQ(client->outstanding(), 3);
  cancelled.cancel();

  engine::HttpResponse ok;
  ok.succeeded = true;
  ok.status = 200;
  ok.body = "A";
  engine::HttpResponse notFound;
  // No error text is set, so the "HTTP status 404" expected below has to be supplied by the
  // client.
  notFound.status = 404;
  pending[0].done(ok);
  // The cancelled request is still answered by the transport; the client has to drop the answer.
  pending[1].done(ok);
  pending[2].done(notFound);
  EXPECT_TRUE(answered.empty()) << "not before a frame";
  EXPECT_EQ(client->outstanding(), 0);
  frames.step();
  EXPECT_EQ(answered, (std::vector<std::string>{"A", "failed: HTTP status 404"}));

  // An answer that comes after the client is gone reaches nobody.
  client->get("http://d/", record);
  // The completion for the last request stays in the test's vector, so it must cope with being
  // called after the client is destroyed.
  client.reset();
  pending.back().done(ok);
  frames.step();
  EXPECT_EQ(answered.size(), 2u);
}

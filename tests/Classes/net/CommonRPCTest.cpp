// The server client against a real HTTP server on loopback: the init answer read into the shared
// state, the checking parse, failures, the callback exactly once, picture downloads (skips,
// retries, torn and hostile ones) and the report bodies. Completions arrive in later frames.

#include "Classes/net/CommonRPC.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "../support/GameTestSupport.h"
#include "../support/NetTestSupport.h"
#include "Classes/app/Settings.h"
#include "engine/http/curl/CurlTransport.h"
#include "engine/testing/Harness.h"
#include "host/AppConfig.h"
#include "tests/DiskFaults.h"
#include "tests/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// The bytes go through a std::string, which keeps embedded NULs, so one value can be served as a
// picture body and later compared byte for byte with the stored file.
std::string fixture(const std::string& name) {
  const auto bytes = engine::FileUtils::getInstance().readBytes(std::string(HANGUL_SOURCE_DIR) +
                                                                "/tests/fixtures/asset/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// What the server answers for a picture path.
struct Picture {
  int status = 200;
  std::string body;
  bool torn = false;  // announce the whole body, send half, drop the connection
};

// The configuration and reporting server as the client sees it, on its own thread.
class FakeServer {
 public:
  // The routes are registered before the thread starts listening. Their handlers run on the
  // server's own threads, so each takes _mutex before it touches the recorded requests or the
  // prepared answers.
  FakeServer() {
    _server.Post("/rpc/mobile/other/main/init/v2",
                 [this](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard<std::mutex> lock(_mutex);
                   initBodies.push_back(req.body);
                   res.status = initStatus;
                   res.set_content(initAnswer, "application/json");
                 });
    _server.Post("/rpc/mobile/advertise/(click|show|event)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard<std::mutex> lock(_mutex);
                   // Path and body are joined into one string, so a test checks with a single
                   // comparison that a report went to the right address. A POST to a path outside
                   // the three named here gets the library's 404 and is not recorded.
                   reports.push_back(req.path + " " + req.body);
                   res.set_content("{}", "application/json");
                 });
    _server.Get("/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(_mutex);
      // Recorded before the lookup, so a request answered with 404 counts too. The retry test
      // relies on this to see the same picture asked for twice.
      gets.push_back(req.path);
      const auto it = pictures.find(req.path);
      if (it == pictures.end()) {
        res.status = 404;
        return;
      }
      // A copy, not a reference: the content provider below runs after this handler has returned
      // and released the lock, when picture() may already have replaced the map entry.
      const Picture p = it->second;
      res.status = p.status;
      if (!p.torn) {
        res.set_content(p.body, "image/png");
        return;
      }
      // The full size goes out as the content length, but only half the body follows. For a
      // 100-byte body the first call, at offset 0, writes 50 bytes; the second comes with offset
      // 50 and returns false, which ends the connection 50 bytes short.
      res.set_content_provider(p.body.size(), "image/png",
                               [p](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;  // drop the connection
                                 sink.write(p.body.data(), p.body.size() / 2);
                                 return true;
                               });
    });
    _server.set_tcp_nodelay(true);
    _server.set_keep_alive_max_count(1);  // no idle connection holds up stop()
    // Binding before the thread starts fixes the port, so url() is right as soon as the
    // constructor returns. The wait for is_running() also matters to the destructor: the library's
    // stop() does nothing on a server that is not running yet, and join() would then never return.
    _port = _server.bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server.listen_after_bind(); });
    while (!_server.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~FakeServer() {
    // stop() has to come first: the thread sits in listen_after_bind() until the server is told to
    // stop, so joining before that would hang.
    _server.stop();
    _thread.join();
  }

  std::string url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
  }
  // Pass the member itself, as in locked(server.gets). It is bound by reference without being
  // read, and the returned copy is made while the lock is still held, so a handler cannot change
  // the vector halfway through.
  template <typename T>
  T locked(const T& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    return value;
  }
  // Text and status change under one lock, so no request sees the new text with the old status.
  // Leaving out the status sets it back to 200 after a failing answer.
  void answer(const std::string& text, int status = 200) {
    std::lock_guard<std::mutex> lock(_mutex);
    initAnswer = text;
    initStatus = status;
  }
  void picture(const std::string& path, Picture p) {
    std::lock_guard<std::mutex> lock(_mutex);
    pictures[path] = std::move(p);
  }

  // The members from here to gets are shared with the handler threads: write them through answer()
  // and picture(), read them through locked(). This default is a valid answer that queues no
  // picture and is longer than the two characters the client refuses, so a test that sets no
  // answer still gets a successful init.
  std::string initAnswer = R"({"time": 0})";
  int initStatus = 200;
  std::map<std::string, Picture> pictures;
  std::vector<std::string> initBodies;
  std::vector<std::string> reports;
  std::vector<std::string> gets;

 private:
  httplib::Server _server;
  int _port = 0;
  std::thread _thread;
  std::mutex _mutex;
};

class CommonRPCTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the server already has its port and png is
  // already read when they are used here. The real curl transport is installed, so requests cross
  // an actual socket.
  CommonRPCTest() {
    game.store().setInt("is_korean", 1);
    game.bridge->answers().packageId = "com.test.app";
    host::AppConfig config;
    config.initServer = server.url();
    config.reportServer = server.url();
    host::setAppConfig(config);
    engine::HttpClient::getInstance().setTransport(engine::createCurlTransport());
    // The download queue lives in this object and outlasts a single init, so a failed picture left
    // by an earlier test would be fetched first in the next one. With the pointer null,
    // getInstance() makes a fresh client.
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    server.picture("/pic/a.png", {200, png});
    server.picture("/pic/b.png", {200, png});
  }
  ~CommonRPCTest() override {
    // This body runs before the members are destroyed, so the client goes away while the server
    // and the game state still exist. The configuration is reset too, since it would otherwise
    // keep pointing later tests at a closed port.
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    host::setAppConfig(host::AppConfig());
  }

  template <typename Pred>
  void stepUntil(Pred done) {
    gametest::stepUntil(harness, done);
  }
  // Gives every value the callback received, in order, so a test can tell one false from no call
  // at all or from two calls.
  std::vector<bool> init() { return gametest::runInit(harness); }
  // For tests that expect success: a missing or repeated callback is reported as a failure here
  // and also returns false. The size is checked first, so an empty vector is not indexed.
  bool initOk() {
    const std::vector<bool> calls = init();
    EXPECT_EQ(calls.size(), 1u) << "the callback runs once per request";
    return calls.size() == 1 && calls[0];
  }

  std::string file(const std::string& name) const { return game.dir() + "/" + name; }
  bool exists(const std::string& name) const {
    struct stat st;
    return ::stat(file(name).c_str(), &st) == 0;
  }

  engine::testing::Harness harness;
  gametest::GameState game;
  FakeServer server;
  Util& util = *Util::getInstance();
  const std::string png = fixture("sheet.png");
};

TEST_F(CommonRPCTest, AnswerFillsEveryFieldAndFetchesItsPictures) {
  const std::string u = server.url("/pic/");
  server.picture("/pic/yt.png", {200, png});
  server.picture("/pic/home.png", {200, png});
  // A JPEG served under a .png name: what is stored has to be the bytes as sent, and the differing
  // extension is no reason to refuse them.
  server.picture("/pic/promo.png", {200, fixture("picture.jpg")});
  server.answer(R"({"popup_period": 24, "time": 1735000000000, "review_period": 3,
    "status_info": {"version_code": 7, "active": 1, "use_youtube": 0, "use_home_apps": 2,
                    "use_banner": 1, "language": "korean", "maintenance_date": "11/02 02:00"},
    "youtube_info": {"link": "https://video.example/ch", "img": ")" +
                u + R"(yt.png"},
    "more_info": {"package": "com.more", "icon": ")" +
                u + R"(home.png", "view_order": 3},
    "event_info": [{"tbl_key": "k1", "event_name": "Spring", "interval": 2.5,
                    "event_link": "https://e.example", "img_url": ")" +
                u + R"(a.png", "btn_text": "Go", "fix_date": 1700000000000}],
    "popup_list": [{"view_order": 4, "package": "com.p", "apple_id": "id9", "img_text": "Hi",
                    "img_url": ")" +
                u + R"(", "img": "promo.png", "fix_date": 5}]})");
  ASSERT_TRUE(initOk());

  EXPECT_EQ(server.locked(server.initBodies),
            std::vector<std::string>{"os=android&package_name=com.test.app&language=korean"});
  EXPECT_EQ(util._popupPeriodHours, 24);
  // The f suffix is needed. At this size neighbouring floats are 131072 apart, and 1735000000000
  // is not one of them, so the expected value has to be rounded the same way as the stored one.
  // The other millisecond stamps below are written likewise.
  EXPECT_EQ(util._serverTime, 1735000000000.0f);
  EXPECT_EQ(util._latestVersionCode, 7);
  EXPECT_EQ(util._serviceActive, 1);
  EXPECT_EQ(util._useYoutube, 0);
  EXPECT_EQ(util._useHomeApps, 2);
  EXPECT_EQ(util._maintenanceDate, "11/02 02:00");
  EXPECT_EQ(util._youtubeLink, "https://video.example/ch");
  EXPECT_EQ(util._youtubeIconUrl, u + "yt.png");
  EXPECT_EQ(util._homeAppsTarget, "com.more");
  EXPECT_EQ(util._homeAppsIconUrl, u + "home.png");
  // The event's stamp wins over the promotion's 5 because events are read before promotions.
  EXPECT_EQ(util._popupSettingTime, 1700000000000.0f) << "the first entry's stamp";

  ASSERT_EQ(util._eventList.size(), 1u);
  const EventInfo& e = util._eventList[0];
  EXPECT_EQ(e.tbl_key, "k1");
  EXPECT_EQ(e.event_name, "Spring");
  EXPECT_EQ(e.interval, 2.5f);
  EXPECT_EQ(e.event_link, "https://e.example");
  EXPECT_EQ(e.img_url, u + "a.png");
  EXPECT_EQ(e.btn_text, "Go");
  EXPECT_EQ(e.fix_date, 1700000000000.0f);

  ASSERT_EQ(util._popupList.size(), 1u);
  const PopupInfo& p = util._popupList[0];
  EXPECT_EQ(p.view_order, 4);
  EXPECT_EQ(p.package, "com.p");
  EXPECT_EQ(p.apple_id, "id9");
  EXPECT_EQ(p.img_text, "Hi");
  // An event's img_url is the whole address of its picture, while a promotion's is only the
  // folder: the address fetched is img_url followed by img, here u + "promo.png".
  EXPECT_EQ(p.img_url, u);
  EXPECT_EQ(p.img, "promo.png");
  EXPECT_EQ(p.fix_date, 5.0f);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(game.store().getInt(settings::kPopupIndex, -1), 0) << "savePopupInfo ran";

  // One at a time in queue order, each stored byte for byte.
  EXPECT_EQ(server.locked(server.gets), (std::vector<std::string>{"/pic/yt.png", "/pic/home.png",
                                                                  "/pic/a.png", "/pic/promo.png"}));
  EXPECT_TRUE(CommonRPC::getInstance()->_downloadList.empty());
  const auto stored = engine::FileUtils::getInstance().readBytes(file("promo.png"));
  EXPECT_EQ(std::string(stored.begin(), stored.end()), fixture("picture.jpg"));
  for (const char* name : {"yt.png", "home.png", "a.png"}) EXPECT_TRUE(exists(name)) << name;
}

TEST_F(CommonRPCTest, NullsAndMissingKeysTakeTheirDefaults) {
  const std::string u = server.url("/pic/");
  // Values other than the defaults are set first, so the zeros expected below prove that a null
  // overwrites. The link is set for the opposite reason: it must survive an empty youtube_info.
  util._popupPeriodHours = 9;
  util._serverTime = 9;
  util._youtubeLink = "kept";
  LogCapture log;
  server.answer(R"({"popup_period": null, "time": null,
    "status_info": {"active": 1, "version_code": null, "use_youtube": null},
    "youtube_info": {}, "more_info": null,
    "event_info": [7, {"tbl_key": null, "img_url": ")" +
                u + R"(a.png", "fix_date": null}, {"img_url": "", "fix_date": 3}],
    "popup_list": ["x", {"package": "com.only", "img_url": ")" +
                u + R"(", "img": "b.png"},
                   {"package": "com.noimg", "img_url": ")" +
                u + R"(", "fix_date": 8}]})");
  ASSERT_TRUE(initOk());
  EXPECT_EQ(util._popupPeriodHours, 0);
  EXPECT_EQ(util._serverTime, 0.0f);
  EXPECT_EQ(util._latestVersionCode, 0);
  EXPECT_EQ(util._serviceActive, 1);
  EXPECT_EQ(util._useYoutube, 1) << "absent or null reads 1";
  EXPECT_EQ(util._useHomeApps, 1);
  EXPECT_EQ(util._youtubeLink, "kept") << "an empty youtube_info is skipped";
  // Traced through the answer: 7 is no object, the next event's null stamp reads 0 and does not
  // count, and the third gives 3. That one counts although its entry is then dropped for having no
  // picture. The promotion's 8 comes too late to replace it.
  EXPECT_EQ(util._popupSettingTime, 3.0f) << "0 from the first entry leaves it open";

  ASSERT_EQ(util._eventList.size(), 1u) << "the entry without a picture is dropped";
  EXPECT_EQ(util._eventList[0].tbl_key, "");
  EXPECT_EQ(util._eventList[0].interval, 0.0f);
  ASSERT_EQ(util._popupList.size(), 1u) << "the entry without img is dropped";
  EXPECT_EQ(util._popupList[0].apple_id, "com.only") << "apple_id falls back to package";
  EXPECT_EQ(util._popupList[0].view_order, 0);
  EXPECT_EQ(server.locked(server.gets), (std::vector<std::string>{"/pic/a.png", "/pic/b.png"}))
      << "the popup without img queues nothing";
  // The two are the number 7 in event_info and the string "x" in popup_list; the entries around
  // them are still read.
  EXPECT_EQ(log.count({"not an object, skipped"}), 2u);
}

TEST_F(CommonRPCTest, WithoutStatusInfoTheServiceFieldsKeepTheirValues) {
  server.answer(R"({"time": 5})");
  ASSERT_TRUE(initOk());
  EXPECT_EQ(util._serviceActive, 0) << "a fresh start: the menu shows maintenance";
  EXPECT_EQ(util._useYoutube, 0);
  // The first init only showed that nothing was set on a fresh state. With values other than zero
  // in place, the same answer now shows that a missing status_info does not reset them either.
  util._serviceActive = 1;
  util._latestVersionCode = 4;
  ASSERT_TRUE(initOk());
  EXPECT_EQ(util._serviceActive, 1);
  EXPECT_EQ(util._latestVersionCode, 4);
}

TEST_F(CommonRPCTest, AnEventHiddenUntilAfterTheServerTimeIsNotListed) {
  const std::string u = server.url("/pic/");
  auto event = [&](const char* key) {
    return std::string(R"({"tbl_key": ")") + key + R"(", "fix_date": 2, "img_url": ")" + u +
           "a.png\"}";
  };
  // The key joins the event's tbl_key with its fix_date, here 2, and the value is the time until
  // which it stays hidden. Against the server's 1000, a stamp of 2000 hides, 500 does not, and
  // exactly 1000 still hides. An event without a stamp is listed.
  game.store().setFloat(settings::eventKey("future", 2), 2000);
  game.store().setFloat(settings::eventKey("past", 2), 500);
  game.store().setFloat(settings::eventKey("equal", 2), 1000);
  server.answer(R"({"time": 1000, "event_info": [)" + event("future") + "," + event("past") + "," +
                event("never") + "," + event("equal") + "]}");
  ASSERT_TRUE(initOk());
  std::vector<std::string> listed;
  for (const EventInfo& e : util._eventList) listed.push_back(e.tbl_key);
  EXPECT_EQ(listed, (std::vector<std::string>{"past", "never"}));
}

TEST_F(CommonRPCTest, ASecondAnswerRefillsOnlyTheListsItCarries) {
  const std::string u = server.url("/pic/");
  server.answer(R"({"event_info": [{"tbl_key": "e1", "img_url": ")" + u +
                R"(a.png", "fix_date": 11}],
    "popup_list": [{"package": "p1", "img_url": ")" +
                u + R"(", "img": "b.png", "fix_date": 12}]})");
  ASSERT_TRUE(initOk());
  server.answer(R"({"event_info": [{"tbl_key": "e2", "img_url": ")" + u +
                R"(a.png", "fix_date": 21}]})");
  // This answer has no popup_list, so the promotions of the first one stay, while event_info
  // replaces its list instead of adding to it. The stamp 21 is ignored because 11 was already
  // taken.
  ASSERT_TRUE(initOk());
  ASSERT_EQ(util._eventList.size(), 1u);
  EXPECT_EQ(util._eventList[0].tbl_key, "e2");
  ASSERT_EQ(util._popupList.size(), 1u);
  EXPECT_EQ(util._popupList[0].package, "p1");
  EXPECT_EQ(util._popupSettingTime, 11.0f) << "the first stamp of the process";
  EXPECT_EQ(server.locked(server.gets).size(), 2u) << "pictures already present are not fetched";
}

TEST_F(CommonRPCTest, FailedAndShortAnswersCallBackFalseOnceAndChangeNothing) {
  // The ok flag tells whether an answer of usable length arrived, not whether it could be read: a
  // status of 500 or a body of two characters or fewer gives false, while a longer body that does
  // not parse gives true and is dropped. The million brackets stay below the 1048576-byte limit,
  // so they do reach the parser, where unbounded recursion would exhaust the stack.
  struct Case {
    const char* what;
    std::string body;
    int status;
    bool ok;
  } cases[] = {
      {"status 500", R"({"time": 77})", 500, false},
      {"two characters", "{}", 200, false},
      {"empty body", "", 200, false},
      {"not JSON", R"({"time": 77, "status_info": {"active": 1})", 200, true},
      {"trailing garbage", R"({"time": 77} x)", 200, true},
      {"deep brackets", std::string(1000000, '['), 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.answer(c.body, c.status);
    EXPECT_EQ(init(), std::vector<bool>{c.ok});
    // Several of the bodies carry a time of 77, and one an active of 1, so the zeros show that a
    // body with an error near its end is not applied in part.
    EXPECT_EQ(util._serverTime, 0.0f);
    EXPECT_EQ(util._serviceActive, 0);
  }

  // A refused connection has no HTTP status at all, unlike the 500 above, and must still end in
  // exactly one callback.
  host::AppConfig config;
  config.initServer = "http://127.0.0.1:1";  // nothing listens there
  host::setAppConfig(config);
  EXPECT_EQ(init(), std::vector<bool>{false});
}

TEST_F(CommonRPCTest, ACallbackMayStartTheNextRequest) {
  server.answer(R"({"time": 1})");
  std::vector<bool> calls;
  CommonRPC* rpc = CommonRPC::getInstance();
  // The second request starts while the first one's callback is still running. A client that
  // cleared its stored callback after calling it would wipe out the new one, and the count would
  // stay at one.
  rpc->startNetwork([&](bool ok) {
    calls.push_back(ok);
    rpc->startNetwork([&calls](bool again) { calls.push_back(again); });
  });
  stepUntil([&] { return calls.size() == 2; });
  EXPECT_EQ(calls, (std::vector<bool>{true, true}));
}

TEST_F(CommonRPCTest, PresentPicturesAndRepeatedNamesAreNotFetched) {
  CommonRPC* rpc = CommonRPC::getInstance();
  EXPECT_TRUE(initOk()) << "empty queue: true without a request";
  EXPECT_TRUE(server.locked(server.gets).empty());

  const std::string old = fixture("picture.jpg");
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(file("a.png"), old));
  // The first name is already on disk and is skipped. The second is fetched, which makes the third
  // a repeat, because only the last part of the path names the file. The server has no
  // /other/b.png, so asking for it would give a 404 and fail the init.
  rpc->_downloadList = {server.url("/pic/a.png"), server.url("/pic/b.png"),
                        server.url("/other/b.png")};
  EXPECT_TRUE(initOk());
  EXPECT_EQ(server.locked(server.gets), std::vector<std::string>{"/pic/b.png"});
  const auto kept = engine::FileUtils::getInstance().readBytes(file("a.png"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), old) << "never refreshed";

  // A kept file that is no picture to show (an older version kept pictures up to 4096 a side)
  // would leave its popup without one: it is fetched again.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(file("a.png"), "<html>portal</html>"));
  rpc->_downloadList = {server.url("/pic/a.png")};
  LogCapture log;
  EXPECT_TRUE(initOk());
  EXPECT_EQ(log.count({"the file kept for it is no picture to show (not a PNG or JPEG)"}), 1u);
  const auto fetched = engine::FileUtils::getInstance().readBytes(file("a.png"));
  EXPECT_EQ(std::string(fetched.begin(), fetched.end()), png);
}

TEST_F(CommonRPCTest, AFailedPictureStaysAtTheFrontAndIsRetriedFirst) {
  CommonRPC* rpc = CommonRPC::getInstance();
  const std::string a = server.url("/pic/a.png");
  const std::string b = server.url("/pic/b.png");
  // A 404 fails the whole init, and the address stays in the queue, which belongs to the client
  // and not to the answer.
  server.picture("/pic/a.png", {404, ""});
  server.answer(R"({"youtube_info": {"img": ")" + a + R"("}})");
  EXPECT_EQ(init(), std::vector<bool>{false});
  EXPECT_EQ(rpc->_downloadList, std::deque<std::string>{a});

  server.picture("/pic/a.png", {200, png});
  server.answer(R"({"youtube_info": {"img": ")" + b + R"("}})");
  EXPECT_TRUE(initOk());
  // The second answer names only b.png, yet a.png is asked for again, and first: the new address
  // was queued behind the one left over.
  EXPECT_EQ(server.locked(server.gets),
            (std::vector<std::string>{"/pic/a.png", "/pic/a.png", "/pic/b.png"}));
  EXPECT_TRUE(exists("a.png"));
  EXPECT_TRUE(exists("b.png"));
}

// A torn download is a failed request; a whole answer the engine will not show is never stored
// and leaves its popup out, like a picture that cannot be written, and the init goes on.
TEST_F(CommonRPCTest, BadPictureBodiesAreNotStored) {
  // A PNG starts with 8 signature bytes, then 4 for the chunk length and 4 for "IHDR", so the
  // width takes bytes 16 to 19. 0x4000 is 16384 and 0x0401 is 1025, one more than the widest
  // picture accepted.
  std::string huge = png;
  huge[18] = 0x40;  // the IHDR's width, big-endian: 64 becomes 16384
  huge[19] = 0;
  std::string wide = png;
  wide[18] = 0x04;  // 1025
  wide[19] = 0x01;
  // The GIF and WebP bodies are given explicit lengths because they contain NULs, where a plain
  // literal would end. The oversized body begins with a good PNG, so its size is what gets it
  // refused.
  struct Case {
    const char* what;
    Picture picture;
    bool initOk;
  } cases[] = {
      {"torn connection", {200, png, true}, false},
      {"not a picture", {200, "<html>sorry</html>"}, true},
      {"a GIF", {200, std::string("GIF89a\x01\0\x01\0\0\0\0;", 13)}, true},
      {"a WebP", {200, std::string("RIFF\x1a\0\0\0WEBPVP8 \x0e\0\0\0", 20)}, true},
      {"header claims 16384 wide", {200, huge}, true},
      {"wider than the 1024 it is drawn in", {200, wide}, true},
      {"larger than 8 MiB", {200, png + std::string(CommonRPC::kMaxPictureBytes, 'x')}, true},
  };
  const std::string bad = server.url("/pic/bad.png");
  server.answer(R"({"event_info": [{"tbl_key": "e", "img_url": ")" + bad + R"("}]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.picture("/pic/bad.png", c.picture);
    // The torn case leaves its address queued for a retry; without this the next case would start
    // with that leftover.
    CommonRPC::getInstance()->_downloadList.clear();
    EXPECT_EQ(init(), std::vector<bool>{c.initOk});
    EXPECT_FALSE(exists("bad.png"));
    if (c.initOk) {
      EXPECT_TRUE(CommonRPC::getInstance()->_downloadList.empty());
      EXPECT_TRUE(util._eventList.empty()) << "its popup would have no picture";
    } else {
      EXPECT_EQ(CommonRPC::getInstance()->_downloadList.size(), 1u) << "retried next time";
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(game.dir())) {
    EXPECT_EQ(entry.path().filename().string().rfind("settings", 0), 0u)
        << entry.path() << ": no temporary file is left behind";
  }
}

TEST_F(CommonRPCTest, APictureThatCannotBeStoredIsSkippedWithItsPopupAndFetchedAgainNextTime) {
  const std::string a = server.url("/pic/a.png");
  server.answer(R"({"event_info": [{"tbl_key": "e", "img_url": ")" + a +
                R"("}], "popup_list": [{"package": "p", "img_url": ")" + server.url("/pic/") +
                R"(", "img": "b.png"}]})");
  // Each pass makes a different step of the file write fail. The client is kept between passes, so
  // every one also shows that the previous failure left nothing in its queue.
  for (const diskfaults::StepFault& c : diskfaults::everyStepFailing()) {
    SCOPED_TRACE(diskfaults::stepName(c.step));
    LogCapture log;
    {
      // Limited to a.png, so b.png is written in the first pass and its promotion stays listed.
      // One hit means that the write is not tried again within the same init.
      diskfaults::ScopedWriteFault fault(c.step, c.error, "a.png");
      EXPECT_TRUE(initOk()) << "an unstorable picture is skipped; the answer still stands";
      EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(log.count({a, "cannot be written"}), 1u);
    EXPECT_FALSE(exists("a.png")) << "nothing that could pass for a downloaded picture";
    EXPECT_FALSE(diskfaults::anyTemporary(game.dir()));
    EXPECT_TRUE(CommonRPC::getInstance()->_downloadList.empty());
    EXPECT_TRUE(util._eventList.empty()) << "its popup would have no picture";
    EXPECT_EQ(util._popupList.size(), 1u) << "the stored one stays";
  }
  EXPECT_TRUE(initOk());
  const std::vector<std::string> gets = server.locked(server.gets);
  // One request in each of the five failing passes and one in the init after them.
  EXPECT_EQ(std::count(gets.begin(), gets.end(), "/pic/a.png"), 6) << "never stored: fetched again";
  const auto stored = engine::FileUtils::getInstance().readBytes(file("a.png"));
  EXPECT_EQ(std::string(stored.begin(), stored.end()), png);
  EXPECT_EQ(util._eventList.size(), 1u);
}

TEST_F(CommonRPCTest, OnAFullOrReadOnlyDataFolderTheAnswerStillArrivesWithoutItsPopups) {
  const std::string a = server.url("/pic/a.png");
  server.answer(R"({"time": 5000, "youtube_info": {"img": ")" + a +
                R"("}, "popup_list": [{"package": "p", "img_url": ")" + server.url("/pic/") +
                R"(", "img": "b.png", "fix_date": 7}]})");
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    game.store().remove("popup_setting_time");  // a fresh rotation, which flushes
    game.store().remove("popup_index");
    // Built anew in each pass, so the read-only case does not start from the full disk of the
    // first. Where such a disk cannot be had, the test is skipped, not failed.
    diskfaults::ScopedTmpfs disk(game.dir());
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    if (readOnly) {
      ASSERT_TRUE(disk.makeReadOnly());
    } else {
      disk.fill();
    }
    LogCapture log;
    EXPECT_TRUE(initOk());
    // The address from the answer is kept although its picture could not be stored, whereas the
    // promotion is dropped because it could not be shown.
    EXPECT_EQ(util._youtubeIconUrl, a);
    EXPECT_TRUE(util._popupList.empty());
    EXPECT_EQ(log.count({"cannot be written"}), 2u) << "both pictures";
    EXPECT_EQ(log.count({"flush failed"}), 1u) << "the popup rotation's settings";
    EXPECT_FALSE(exists("a.png"));
    EXPECT_FALSE(exists("b.png"));
    EXPECT_FALSE(exists("settings.xml"));
    EXPECT_FALSE(diskfaults::anyTemporary(game.dir()));
  }
}

TEST_F(CommonRPCTest, HostileNamesWriteNothingOutsideTheWritableFolder) {
  server.picture("/x.png", {200, png});
  // Cut at the NUL, these would once make "evil.sh" and replace the settings file.
  const std::string nul(1, '\0');
  CommonRPC::getInstance()->_downloadList = {server.url("/a.png/../../b"),
                                             server.url("/pic\\..\\evil.png"),
                                             "no picture here",
                                             server.url("/evil.sh" + nul + ".png"),
                                             server.url("/settings.xml" + nul + ".png"),
                                             server.url("/a\x01.png"),
                                             server.url("/.png"),
                                             server.url("/x.png.tmp123"),
                                             server.url("/../x.png")};
  LogCapture log;
  EXPECT_TRUE(initOk()) << "unnamable pictures are skipped like unwritable ones";
  // Eight of the nine addresses are refused before any request is made; the last one is fetched,
  // since its final part is the plain name x.png.
  EXPECT_EQ(log.count({"no file may be named after it", "skipped"}), 8u);
  EXPECT_EQ(log.count({"/evil.sh\\x00.png", "a NUL"}), 1u);
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(game.dir())) {
    made.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{"x.png"});
  // The request arrives as /x.png because curl resolves the dot segments of a path before sending
  // it.
  EXPECT_EQ(server.locked(server.gets), std::vector<std::string>{"/x.png"});
  EXPECT_TRUE(exists("x.png")) << "\"../x.png\" names a file of the writable folder";
  EXPECT_FALSE(exists("../x.png"));
  EXPECT_FALSE(exists("../b"));
}

// A hostile or broken server cannot make the home screen fetch and show without end: one
// answer gives at most 16 events and 16 promotions, a text a popup lays out is cut to what it
// can show, an answer larger than any real one is not read, and hide stamps that hide nothing
// any more leave the settings file.
TEST_F(CommonRPCTest, OneAnswerGivesAtMostWhatTheHomeScreenCanShow) {
  // 152 characters with the Hangul at the end, so the cut to 100 falls among the a's. The
  // promotion's text begins with Hangul instead, which shows whether bytes or characters are
  // counted.
  const std::string longText = std::string(150, 'a') + "한글";
  std::string events;
  std::string popups;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    server.picture("/e" + n + ".png", {200, png});
    server.picture("/p" + n + ".png", {200, png});
    events += std::string(i ? "," : "") + R"({"tbl_key": "k)" + n + R"(", "img_url": ")" +
              server.url("/e" + n + ".png") + R"(", "btn_text": ")" + longText + R"("})";
    popups += std::string(i ? "," : "") + R"({"package": "p", "img_url": ")" + server.url("/") +
              R"(", "img": "p)" + n + R"(.png", "img_text": "한)" + std::string(120, 'b') + R"("})";
  }
  game.store().setFloat(settings::eventKey("old", 1), 500);       // passed
  game.store().setFloat(settings::eventKey("never", 1), 0);       // hides nothing
  game.store().setFloat(settings::eventKey("later", 1), 90000);  // still hides "later"
  server.answer(R"({"time": 1000, "event_info": [)" + events + R"(], "popup_list": [)" + popups +
                "]}");
  LogCapture log;
  ASSERT_TRUE(initOk());
  ASSERT_EQ(util._eventList.size(), CommonRPC::kMaxEntries);
  ASSERT_EQ(util._popupList.size(), CommonRPC::kMaxEntries);
  EXPECT_EQ(util._eventList.back().tbl_key, "k15");
  EXPECT_EQ(util._popupList.back().img, "p15.png");
  // Every entry has a picture of its own, so 32 requests prove that the entries left out are not
  // fetched either.
  EXPECT_EQ(server.locked(server.gets).size(), 2 * CommonRPC::kMaxEntries);
  EXPECT_EQ(log.count({"event_info: 24 entries past the first 16 left out"}), 1u);
  EXPECT_EQ(log.count({"popup_list: 24 entries past the first 16 left out"}), 1u);
  EXPECT_EQ(util._eventList[0].btn_text, std::string(CommonRPC::kMaxShownChars, 'a'));
  // 한 takes three bytes in UTF-8 but counts as one character: with 99 b's the text is 100
  // characters and 102 bytes long.
  EXPECT_EQ(util._popupList[0].img_text, "한" + std::string(CommonRPC::kMaxShownChars - 1, 'b'))
      << "cut between characters";
  EXPECT_EQ(log.count({"btn_text", "cut to 100 characters"}), CommonRPC::kMaxEntries);
  // None of these three keys belongs to an event in the answer, so the clean-up has to go through
  // the stored stamps and not through the list. Against the time of 1000, only the 90000 still
  // hides something.
  EXPECT_FALSE(game.store().has(settings::eventKey("old", 1)));
  EXPECT_FALSE(game.store().has(settings::eventKey("never", 1)));
  EXPECT_TRUE(game.store().has(settings::eventKey("later", 1)));

  // Larger than any real answer: read as one that is not JSON, the lists as they were.
  log.clear();
  // Valid JSON apart from its size: had it been read, the time would have become 2000. The filler
  // alone reaches the limit, and the text around it goes past.
  server.answer(R"({"time": 2000, "x": ")" + std::string(CommonRPC::kMaxAnswerBytes, 'x') +
                R"("})");
  EXPECT_TRUE(initOk());
  EXPECT_EQ(util._serverTime, 1000);
  EXPECT_EQ(util._eventList.size(), CommonRPC::kMaxEntries);
  EXPECT_EQ(log.count({"more than the limit of 1048576; not read"}), 1u);
  EXPECT_EQ(log.count({"RPC_RESULT"}), 0u) << "not a megabyte of log line either";
}

TEST_F(CommonRPCTest, ReportsSendTheirBodiesToTheirPaths) {
  CommonRPC* rpc = CommonRPC::getInstance();
  rpc->setUserAction("click", "com.me", "android", "KR", 1, 0, 0, 1, "com.other");
  rpc->setUserAction("show", "com.me", "android", "KR", 0, 1, 0, 0, "com.shown");
  rpc->setEventAction("com.me", "android", "KR", "click", "Spring");
  // An action that none of the three report paths serves; it must add nothing to what the server
  // records.
  rpc->setUserAction("tap", "com.me", "android", "KR", 0, 0, 0, 0, "x");
  stepUntil([&] { return server.locked(server.reports).size() == 3; });
  // The keys are in alphabetical order with language added at the end. The other package is sent
  // as click_package or popup_package depending on the action. Of the four numbers, the second is
  // list and the third banner: the show report sets only the second, and list=1 comes out.
  EXPECT_EQ(server.locked(server.reports),
            (std::vector<std::string>{
                "/rpc/mobile/advertise/click banner=0&click_package=com.other&country=KR&home=1&"
                "list=0&os=android&package=com.me&popup=1&language=korean",
                "/rpc/mobile/advertise/show banner=0&country=KR&home=0&list=1&os=android&"
                "package=com.me&popup=0&popup_package=com.shown&language=korean",
                "/rpc/mobile/advertise/event country=KR&event_name=Spring&os=android&"
                "package=com.me&type=click&language=korean"}));
}

}  // namespace

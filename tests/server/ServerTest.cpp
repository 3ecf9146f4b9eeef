// The development server on loopback with the shipped answers and pictures and a temporary
// database, driven by the game's own client: each situation's callback, the pictures it
// downloads, reports stored as rows, bad reports refused, the statistics, the fault switches.

#include "server/Server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Classes/net/CommonRPC.h"
#include "engine/http/curl/CurlTransport.h"
#include "host/AppConfig.h"
#include "tests/Classes/support/GameTestSupport.h"
#include "tests/Classes/support/NetTestSupport.h"

namespace {

// Runs a real server in the test process and looks at it from several sides: the game's client, a
// plain HTTP client, the database file and the log. A test changes the options, then calls
// start(), which takes a free port and points the game's configuration at it. Results come back
// through the callback of runInit, the Util singleton, files in the game's folder, rows() and
// logged(). The server's threads append to the log lines under a mutex, so the tests read them
// under the same lock.
int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class ServerTest : public ::testing::Test {
 protected:
  // CommonRPC's instance outlives a test, so it is deleted here and again in the destructor. The
  // pointer must be nulled with it, or the next user would reach freed memory.
  ServerTest() {
    game.store().setInt("is_korean", 1);
    game.bridge->answers().packageId = "com.hangulcourse.game";
    engine::HttpClient::getInstance().setTransport(engine::createCurlTransport());
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    // Port 0 lets the system pick a free one, so runs side by side do not collide. The number is
    // known from server.port() after the start.
    options.port = 0;
    options.answersDir = HANGUL_SERVER_ANSWERS;
    options.picturesDir = HANGUL_SERVER_PICTURES;
    options.dbPath = game.dir() + "/reports.sqlite";
    // Called on the server's threads, hence the lock; it captures the fixture, which must outlive
    // the server's last log line.
    options.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    };
  }
  // The body runs before the members are destroyed, so the server may still be up while the
  // singleton and the configuration are reset.
  ~ServerTest() override {
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    host::setAppConfig(host::AppConfig());
  }

  // Several tests call this again without a stop(), so Server::start has to cope with a server
  // already running. A failed assertion leaves only this function, not the test that called it.
  void start() {
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
    // Filled after the start because the address holds the port just chosen; each restart may
    // change it.
    host::AppConfig config;
    config.initServer = server.url();
    config.reportServer = server.url();
    host::setAppConfig(config);
  }

  // A new client for each call, so it follows the port of the latest start.
  httplib::Client client() const { return httplib::Client("127.0.0.1", server.port()); }

  // The stored reports as "kind|package|os|country|language|home|list|banner|popup|target|
  // event_type|event_name|extra".
  std::vector<std::string> rows() const {
    // Opens a read-only connection of its own, so it can be polled while the server writes. A file
    // that cannot be opened yet reads as no rows, which lets a caller wait for the first report.
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open_v2(options.dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      // SQLite may hand out a handle even when opening fails, so it is closed on this path too.
      sqlite3_close(db);
      return out;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT kind, package, os, country, language, home, list, banner, popup, "
                       "target, event_type, event_name, extra FROM reports ORDER BY id",
                       -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < 13; ++i) {
        // SQL NULL becomes "-", which keeps it apart from an empty text. The pointer is valid only
        // until the next step, so the text is copied at once.
        const auto* t = sqlite3_column_text(s, i);
        row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "-");
      }
      out.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
  }

  // A log line holds both texts.
  bool logged(const std::string& a, const std::string& b) {
    // The lines gather over the whole test, across restarts, and both texts must stand in the same
    // line.
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& l : lines) {
      if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    }
    return false;
  }

  bool stored(const std::string& name) const {
    return std::filesystem::exists(game.dir() + "/" + name);
  }

  engine::testing::Harness harness;
  gametest::GameState game;
  // Before the server: its threads log into them until it is stopped, as it is destroyed.
  std::mutex mutex;
  std::vector<std::string> lines;
  // Read by start(), so a change counts from the next start; rows() also takes the database path
  // from here.
  hangulserver::ServerOptions options;
  hangulserver::Server server;
};

TEST_F(ServerTest, EachShippedSituationGivesTheCallbackTheGameExpects) {
  // The columns are the answer folder, the callback's value, then the service flag, latest
  // version, and numbers of events and popups left in Util. An answer that is not JSON still calls
  // back with true and leaves zeros, while an empty one calls back with false. A popup without a
  // picture is dropped, so two become one.
  struct Case {
    const char* answer;
    bool ok;
    int active;
    int latest;
    size_t events;
    size_t popups;
  } cases[] = {
      {"normal", true, 1, 1, 2, 2},       {"maintenance", true, 0, 1, 0, 0},
      {"outdated", true, 1, 2, 2, 2},     {"no-status", true, 0, 0, 2, 2},
      {"not-json", true, 0, 0, 0, 0},     {"empty", false, 0, 0, 0, 0},
      {"popup-no-img", true, 1, 1, 2, 1}, {"no-popups", true, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Without a fresh Util the values of the case before could pass for this one's: "maintenance"
    // would find the two events of "normal" if nothing overwrote them.
    delete Util::s_player;
    Util::s_player = nullptr;
    options.answer = c.answer;
    start();
    // The whole vector is compared, so a second callback fails the test as a wrong value does.
    EXPECT_EQ(gametest::runInit(harness), std::vector<bool>{c.ok});
    const Util& u = *Util::getInstance();
    EXPECT_EQ(u._serviceActive, c.active);
    EXPECT_EQ(u._latestVersionCode, c.latest);
    EXPECT_EQ(u._eventList.size(), c.events);
    EXPECT_EQ(u._popupList.size(), c.popups);
    // "no-status" stays in this check: its clock arrives even though the status values are zero. A
    // float near 1.7e12 ms moves in steps of 131072 ms, so the tolerance of 4.0e6 ms, about 67
    // minutes, covers rounding as well as the run time.
    if (c.ok && c.answer != std::string("not-json")) {
      EXPECT_NEAR(u._serverTime, static_cast<float>(nowMs()), 4.0e6f) << "the server's clock";
    }
  }
  // Checked once after the loop, as the downloads of all the situations gather in the same folder.
  for (const char* name : {"video_channel.png", "home_apps.png", "event_01.png", "event_02.png",
                           "promo_numbers.png", "promo_english.png"}) {
    EXPECT_TRUE(stored(name)) << name;
  }
}

TEST_F(ServerTest, AnswersPointAtTheServerAndFollowTheLanguage) {
  start();
  for (const char* language : {"korean", "english"}) {
    SCOPED_TRACE(language);
    const auto res =
        client().Post("/rpc/mobile/other/main/init/v2",
                      std::string("os=android&package_name=any.app&language=") + language,
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    rapidjson::Document doc;
    // The iterative flag keeps RapidJSON from recursing, so deep nesting cannot use up the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(res->body.c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["status_info"]["language"].GetString(), std::string(language));
    const std::string icon = doc["youtube_info"]["img"].GetString();
    // The picture's address is built on the running server's own, so it must carry the port of
    // this start.
    EXPECT_EQ(icon, server.url() + "/icon/video_channel.png");
    const auto picture = client().Get("/icon/video_channel.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // The pages the consent scene and the option popup open, in the answer's language.
    const std::string lang = language == std::string("korean") ? "ko" : "en";
    for (const char* page : {"terms", "privacy"}) {
      const auto html = client().Get("/pages/" + lang + "/" + page + ".html");
      ASSERT_TRUE(html);
      EXPECT_EQ(html->status, 200) << page;
      EXPECT_EQ(html->get_header_value("Content-Type"), "text/html; charset=utf-8");
      EXPECT_NE(html->body.find("<html lang=\"" + lang + "\">"), std::string::npos) << page;
    }
  }
  // One path climbs out above the root, one names nothing, and one has ".." in the middle with a
  // wrong ending. Any status but 200 will do.
  const char* missing[] = {"/../content/server/answers/normal/korean.json", "/nothing.png",
                           "/event/../event/event_01.png.x"};
  for (const char* path : missing) EXPECT_NE(client().Get(path)->status, 200) << path;
  EXPECT_EQ(client().Post("/rpc/mobile/other/main/init/v2", "os=android&&", "text/plain")->status,
            400);
}

TEST_F(ServerTest, ReportsOfTheGameBecomeRowsAndTheStatisticsCountThem) {
  start();
  CommonRPC* rpc = CommonRPC::getInstance();
  // The four numbers land in the columns home, list, banner and popup, so this report counts for
  // the popup.
  rpc->setUserAction("show", "com.hangulcourse.game", "android", "korean", 0, 0, 0, 1,
                     "com.hangulcourse.numbers");
  rpc->setUserAction("click", "com.hangulcourse.game", "android", "korean", 0, 0, 0, 1,
                     "com.hangulcourse.numbers");
  rpc->setUserAction("show", "com.hangulcourse.game", "android", "korean", 1, 0, 0, 0,
                     "com.hangulcourse.apps");
  // Event reports take the type after the language and have no position or target, so those five
  // columns stay NULL and show as "-".
  rpc->setEventAction("com.hangulcourse.game", "android", "korean", "show", "겨울 선물 이벤트");
  // A name with a quote and SQL in it must be stored letter for letter, and come out escaped on
  // the statistics page below.
  rpc->setEventAction("com.hangulcourse.game", "android", "korean", "click",
                      "x'); DROP TABLE r;--");
  // The reports travel while the harness steps, so the test steps until all five rows are in the
  // file. Their order by id must then match the order of the calls.
  gametest::stepUntil(harness, [&] { return rows().size() == 5; });
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "show|com.hangulcourse.game|android|korean|korean|0|0|0|1|"
                        "com.hangulcourse.numbers|-|-|{}",
                        "click|com.hangulcourse.game|android|korean|korean|0|0|0|1|"
                        "com.hangulcourse.numbers|-|-|{}",
                        "show|com.hangulcourse.game|android|korean|korean|1|0|0|0|"
                        "com.hangulcourse.apps|-|-|{}",
                        "event|com.hangulcourse.game|android|korean|korean|-|-|-|-|-|show|"
                        "겨울 선물 이벤트|{}",
                        "event|com.hangulcourse.game|android|korean|korean|-|-|-|-|-|click|"
                        "x'); DROP TABLE r;--|{}",
                    }));

  const auto json = client().Get("/stats.json");
  ASSERT_TRUE(json);
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseIterativeFlag>(json->body.c_str());
  ASSERT_TRUE(doc.IsObject());
  // The show and the click of one target merge into one entry, so three reports make two
  // promotions. The apps entry comes first though it was reported last, so the index is not the
  // order of arrival.
  const auto& promos = doc["promotions"];
  ASSERT_EQ(promos.Size(), 2u);
  EXPECT_EQ(promos[1]["name"].GetString(), std::string("com.hangulcourse.numbers"));
  EXPECT_EQ(promos[1]["shows"].GetInt(), 1);
  EXPECT_EQ(promos[1]["clicks"].GetInt(), 1);
  EXPECT_EQ(promos[1]["language"].GetString(), std::string("korean"));
  EXPECT_EQ(promos[1]["picture"].GetString(), std::string("/promo/promo_numbers.png"));
  EXPECT_EQ(promos[0]["picture"].GetString(), std::string("/icon/home_apps.png"));
  ASSERT_EQ(doc["events"].Size(), 2u);
  EXPECT_EQ(doc["events"][1]["picture"].GetString(), std::string("/event/event_01.png"));

  const auto page = client().Get("/stats");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<img src=\"/event/event_01.png\""), std::string::npos);
  EXPECT_NE(page->body.find("x&#39;); DROP TABLE r;--"), std::string::npos) << "escaped";
  // Together with the check above: the escaped form is there and the raw quote appears nowhere on
  // the page.
  EXPECT_EQ(page->body.find("x'); DROP"), std::string::npos);

  // SQLite removes the write-ahead log when the last connection closes. rows() closes its own each
  // time, so the server's is the last one here.
  server.stop();
  EXPECT_FALSE(std::filesystem::exists(options.dbPath + "-wal"))
      << "stopping closes the database (its write-ahead log is folded in)";
}

TEST_F(ServerTest, MalformedReportsGet400AndLeaveNoRow) {
  start();
  // A complete, valid body. Most cases add one defect to it, so the 400 has a single cause, and
  // the request at the end shows that the body itself is accepted.
  const std::string good =
      "country=korean&event_name=e&os=android&package=p&type=show&language=korean";
  // The escape cases fail at different stages: %G1 is not hexadecimal and %4 stops short, while
  // %C3%28 decodes to bytes that are not UTF-8, since 28 cannot follow C3. %0A decodes to a line
  // break, which is refused as a control character.
  struct Case {
    const char* what;
    std::string path;
    std::string body;
  } cases[] = {
      {"key twice", "event", good + "&type=click"},
      {"missing key", "event", "country=korean&os=android&package=p&type=show&language=korean"},
      {"bad escape", "event", good + "&x=%G1"},
      {"cut escape", "event", good + "&x=%4"},
      {"pair without =", "event", good + "&x"},
      {"empty key", "event", good + "&=1"},
      {"trailing &", "event", good + "&"},
      {"empty", "event", ""},
      {"larger than 4 KiB", "event", good + "&x=" + std::string(4096, 'a')},
      {"not UTF-8", "event", good + "&x=%C3%28"},
      {"control character", "event", good + "&x=a%0Ab"},
      {"home not a number", "click",
       "banner=0&click_package=t&country=c&home=one&list=0&os=a&package=p&popup=0&language=korean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto res = client().Post("/rpc/mobile/advertise/" + c.path, c.body,
                                   "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
  }
  EXPECT_TRUE(rows().empty());
  size_t logged = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);  // the server's threads log
    // Adds 1 for a line with "bad " and 0 otherwise, so twelve refused bodies must give exactly
    // twelve such lines.
    for (const std::string& l : lines) logged += l.find("bad ") != std::string::npos;
  }
  EXPECT_EQ(logged, std::size(cases));

  // Unknown keys are kept; escapes decoded.
  ASSERT_EQ(client()
                .Post("/rpc/mobile/advertise/event", good + "&zz=%ED%95%9C+b&app_version=3",
                      "application/x-www-form-urlencoded")
                ->status,
            200);
  // %ED%95%9C becomes 한 and + a space. The extra keys come out sorted: app_version stands before
  // zz though it was sent after it.
  EXPECT_EQ(rows(), std::vector<std::string>{"event|p|android|korean|korean|-|-|-|-|-|show|e|"
                                             "{\"app_version\":\"3\",\"zz\":\"한 b\"}"});
}

TEST_F(ServerTest, FaultSwitchesMakeTheGamesRequestFail) {
  struct Case {
    const char* what;
    std::function<void(hangulserver::ServerOptions&)> fault;
  } cases[] = {
      {"status 500", [](hangulserver::ServerOptions& o) { o.initStatus = 500; }},
      {"dropped mid-body", [](hangulserver::ServerOptions& o) { o.dropMidBody = true; }},
      {"picture 404",
       [](hangulserver::ServerOptions& o) { o.missingPicture = "icon/home_apps.png"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept and put back after each case, so the faults do not add up and the last start below has
    // none of them.
    hangulserver::ServerOptions base = options;
    c.fault(options);
    start();
    EXPECT_EQ(gametest::runInit(harness), std::vector<bool>{false});
    options = base;
  }
  // No fault may leave this picture behind, neither the broken answers nor the 404 of the picture
  // itself.
  EXPECT_FALSE(stored("home_apps.png"));
  CommonRPC::getInstance()->_downloadList.clear();  // it names the last server's port
  // A short delay is no fault: the same client that failed three times must now succeed.
  options.delaySeconds = 0.05;
  start();
  EXPECT_EQ(gametest::runInit(harness), std::vector<bool>{true}) << "late but whole";
}

// An address of this machine that is not loopback, or "" when it has none.
std::string outsideAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before the family is read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    if (std::string(text).rfind("127.", 0) != 0) found = text;
  }
  // The list belongs to the caller of getifaddrs; the address found is already a copy.
  freeifaddrs(list);
  return found;
}

TEST_F(ServerTest, StatisticsAnswerOtherMachinesOnlyWithTheToken) {
  const std::string outside = outsideAddress();
  if (outside.empty()) GTEST_SKIP() << "no address but loopback";
  // Listening on all interfaces lets the test connect through the outside address, so the server
  // sees a peer that is not loopback.
  options.host = "0.0.0.0";
  // With no token set, other machines get nothing, whatever token they send; an empty setting must
  // not mean open to all.
  for (const std::string token : {"", "s3cret"}) {
    SCOPED_TRACE("token '" + token + "'");
    options.statsToken = token;
    start();
    // Made after the start, since the port is new in each pass.
    httplib::Client remote(outside, server.port());
    const bool tokenSet = !token.empty();
    // The token may come in the query or as a Bearer header. One case sends it without its last
    // letter, so a match of the beginning must not be enough.
    struct Case {
      std::string path;
      httplib::Headers headers;
      int status;
    } cases[] = {
        {"/stats.json", {}, 403},
        {"/stats", {}, 403},
        {"/stats.json?token=wrong", {}, 403},
        {"/stats.json?token=s3cre", {}, 403},
        {"/stats.json", {{"Authorization", "Bearer wrong"}}, 403},
        {"/stats.json?token=s3cret", {}, tokenSet ? 200 : 403},
        {"/stats", {{"Authorization", "Bearer s3cret"}}, tokenSet ? 200 : 403},
    };
    for (const Case& c : cases) {
      const auto res = remote.Get(c.path, c.headers);
      ASSERT_TRUE(res) << c.path;
      EXPECT_EQ(res->status, c.status) << c.path;
    }
    // The rule covers the statistics and other machines only: loopback passes without a token, and
    // pictures are served to the outside address too.
    EXPECT_EQ(client().Get("/stats.json")->status, 200) << "this machine needs no token";
    EXPECT_EQ(remote.Get("/icon/home_apps.png")->status, 200) << "pictures are for everyone";
  }
}

// Errors name what is wrong. A server loading in the background finds at once what needs no
// reading, and answers 503 (with the log line) for what only reading finds.
TEST_F(ServerTest, SetUpErrorsNameWhatIsWrong) {
  const std::string noFiles = game.dir() + "/no-answers";
  // The situation's folder exists but is empty, so a look at the folders finds nothing wrong and
  // only reading shows it.
  std::filesystem::create_directories(noFiles + "/normal");
  struct Case {
    const char* what;
    std::function<void(hangulserver::ServerOptions&)> change;
    const char* says;
    bool foundByReading;
  } cases[] = {
      {"unknown situation", [](auto& o) { o.answer = "sunny"; }, "--answer sunny", false},
      {"no answers", [](auto& o) { o.answersDir = "/nonexistent"; }, "/nonexistent", false},
      {"no answer files", [&](auto& o) { o.answersDir = noFiles; }, "holds no answer files", true},
      {"no pictures", [](auto& o) { o.picturesDir = "/nonexistent-pics"; }, "/nonexistent-pics",
       false},
      {"bad database", [](auto& o) { o.dbPath = "/nonexistent/r.sqlite"; }, "/nonexistent/r.sqlite",
       true},
      {"quote in the public address", [](auto& o) { o.publicUrl = "http://a\"b"; }, "--public-url",
       false},
  };
  for (const bool background : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (background ? ", in the background" : ""));
      // A copy, and a server of its own below, keep each broken set-up away from the fixture's;
      // the copied log callback still writes to the fixture's lines.
      hangulserver::ServerOptions o = options;
      o.loadInBackground = background;
      c.change(o);
      std::string error;
      hangulserver::Server s;
      // Loaded at once, all six cases fail in start(). In the background the four that need no
      // reading still do, and the other two start and then answer 503.
      if (!background || !c.foundByReading) {
        EXPECT_FALSE(s.start(o, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        continue;
      }
      ASSERT_TRUE(s.start(o, &error)) << error;
      const auto res = httplib::Client("127.0.0.1", s.port()).Get("/icon/home_apps.png");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 503);
      // The reason must reach the HTTP answer as well as the log, because start() has already
      // returned without an error.
      EXPECT_NE(res->body.find(c.says), std::string::npos) << res->body;
      s.stop();
      EXPECT_TRUE(logged("cannot serve", c.says));
    }
  }
}

// A link to itself among the answers or the pictures is left out, in either mode: it must not
// end the program that embeds the server.
TEST_F(ServerTest, AFileThatCannotBeLookedAtIsLeftOut) {
  namespace fs = std::filesystem;
  const std::string answers = game.dir() + "/answers/", pictures = game.dir() + "/pictures/";
  // A full copy of the shipped answers, so the link added next is the only thing out of place.
  fs::copy(HANGUL_SERVER_ANSWERS, answers, fs::copy_options::recursive);
  // The link's target is its own name, so following it never ends and the system reports an error.
  // std::filesystem calls without an error_code throw on that.
  fs::create_symlink("loop.json", answers + "normal/loop.json");
  fs::create_directories(pictures + "icon");
  // The one picture copied is enough: the init answer must still be 200 although the others it may
  // name are not in this folder.
  fs::copy_file(std::string(HANGUL_SERVER_PICTURES) + "/icon/home_apps.png",
                pictures + "icon/home_apps.png");
  fs::create_symlink("loop.png", pictures + "icon/loop.png");
  options.answersDir = answers;
  options.picturesDir = pictures;
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "at once");
    options.loadInBackground = background;
    start();
    EXPECT_EQ(client()
                  .Post("/rpc/mobile/other/main/init/v2",
                        "os=android&package_name=any.app&language=korean",
                        "application/x-www-form-urlencoded")
                  ->status,
              200);
    EXPECT_EQ(client().Get("/icon/home_apps.png")->status, 200);
    // The link is treated as a file that does not exist, while its neighbour above is still
    // served.
    EXPECT_EQ(client().Get("/icon/loop.png")->status, 404);
    server.stop();
  }
}

// Started beside a program's start-up: the address is known at once, and requests made before
// the files are read wait for them instead of failing. A store that cannot be opened keeps
// the reports in memory where the program asks for it.
TEST_F(ServerTest, LoadedInTheBackgroundRequestsWaitForTheFiles) {
  options.loadInBackground = true;
  start();
  // One slot per thread, sized before the threads start, so they write without a lock and nothing
  // moves under them.
  std::vector<int> status(6, 0);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < status.size(); ++i) {
    clients.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", server.port());
      // Odd threads ask for a picture and even ones for the init answer, three of each, so both
      // kinds of request meet the loading.
      const auto res = i % 2 ? c.Get("/icon/video_channel.png")
                             : c.Post("/rpc/mobile/other/main/init/v2",
                                      "os=android&package_name=any.app&language=korean",
                                      "application/x-www-form-urlencoded");
      // -1 stands for no answer at all, such as a refused connection, and differs from any HTTP
      // status.
      status[i] = res ? res->status : -1;
    });
  }
  // Joined before the statuses are compared; until then the threads may still be writing them.
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(status, std::vector<int>(6, 200));
  server.stop();

  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "at once");
    options.loadInBackground = background;
    // The same path makes a start fail in the set-up test above; with this switch the server
    // starts and takes reports. rows() has no file to read here, so the status and the log line
    // are the evidence.
    options.storeInMemoryOnFailure = true;
    options.dbPath = "/nonexistent/r.sqlite";
    start();
    const auto res = client().Post("/rpc/mobile/advertise/event",
                                   "country=korean&event_name=e&os=android&package=p&type=show&"
                                   "language=korean",
                                   "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(logged("/nonexistent/r.sqlite", "kept in memory"));
  }
}

}  // namespace

// A page in a browser may read the server's answers only from an origin the server names.
TEST_F(ServerTest, BrowsersGetCorsPermissionForTheNamedOriginOnly) {
  options.allowedOrigins = {"http://127.0.0.1:8060"};
  start();
  httplib::Client c = client();
  // An origin is scheme, host and port together, so port 8061 on the same host already counts as
  // another one.
  struct Case {
    const char* origin;
    const char* allowed;  // the Access-Control-Allow-Origin answer; "" for none
  } cases[] = {
      {"http://127.0.0.1:8060", "http://127.0.0.1:8060"},
      {"http://127.0.0.1:8061", ""},
      {"http://evil.example", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.origin);
    const httplib::Headers origin = {{"Origin", k.origin}};
    auto picture = c.Get("/icon/home_apps.png", origin);
    ASSERT_TRUE(picture);
    // The picture is served whatever the origin; only the permission header is held back, and the
    // browser does the blocking.
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Access-Control-Allow-Origin"), k.allowed);
    auto preflight = c.Options("/rpc/mobile/other/main/init/v2", origin);
    ASSERT_TRUE(preflight);
    // A preflight from an origin not named is refused outright. *k.allowed is the first character,
    // so an empty text selects 403.
    EXPECT_EQ(preflight->status, *k.allowed ? 204 : 403);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), k.allowed);
    // A browser refuses an answer that names the origin twice.
    EXPECT_LE(preflight->get_header_value_count("Access-Control-Allow-Origin"), 1u);
    EXPECT_LE(picture->get_header_value_count("Access-Control-Allow-Origin"), 1u);
  }
  EXPECT_EQ(gametest::runInit(harness), std::vector<bool>{true}) << "the game itself unaffected";
}

// The statistics come a page at a time; the pictures and init answers carry what a cache in
// front needs to keep and revalidate them.
TEST_F(ServerTest, StatisticsComeByPageAndAnswersCarryValidators) {
  // Two rows a page split the five events below into pages of two, two and one.
  options.statsPageRows = 2;
  start();
  // Each event has its own name, so none merge and each keeps a single click.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(client()
                  .Post("/rpc/mobile/advertise/event",
                        "country=korean&event_name=e" + std::to_string(i) +
                            "&os=android&package=p&type=click&language=korean",
                        "application/x-www-form-urlencoded")
                  ->status,
              200);
  }
  // Page 3 holds the fifth event alone and says there is no more. A page past the end is an empty
  // list, not an error, and a page that is no number gives the first one.
  struct Page {
    const char* target;
    std::vector<std::string> names;
    bool more;
  } pages[] = {
      {"/stats.json", {"e0", "e1"}, true},        {"/stats.json?page=2", {"e2", "e3"}, true},
      {"/stats.json?page=3", {"e4"}, false},      {"/stats.json?page=9", {}, false},
      {"/stats.json?page=x", {"e0", "e1"}, true},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.target);
    rapidjson::Document doc;
    const auto res = client().Get(p.target);
    ASSERT_TRUE(res);
    doc.Parse<rapidjson::kParseIterativeFlag>(res->body.c_str());
    ASSERT_TRUE(doc.IsObject());
    std::vector<std::string> names;
    for (const auto& e : doc["events"].GetArray()) {
      names.push_back(e["name"].GetString());
      EXPECT_EQ(e["clicks"].GetInt(), 1);
    }
    EXPECT_EQ(names, p.names);
    EXPECT_EQ(doc["more"].GetBool(), p.more);
  }
  EXPECT_NE(client().Get("/stats?page=2")->body.find("<a href=\"?page=3\">next</a>"),
            std::string::npos);

  const auto picture = client().Get("/icon/home_apps.png");
  ASSERT_TRUE(picture);
  const std::string etag = picture->get_header_value("ETag");
  // The length includes the quotes HTTP puts around a tag, and the value is sent back below just
  // as it came.
  EXPECT_EQ(etag.size(), 18u);
  EXPECT_EQ(picture->get_header_value("Cache-Control"), "public, max-age=3600");
  const auto again = client().Get("/icon/home_apps.png", {{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  // The tag still matches, so the cache may keep its copy and no body is sent.
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  const auto head = client().Head("/icon/home_apps.png");
  ASSERT_TRUE(head);
  // HEAD must state the length of the body that GET sends, though it carries none itself.
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(picture->body.size()));
  const auto init = client().Post("/rpc/mobile/other/main/init/v2",
                                  "os=android&package_name=any.app&language=korean",
                                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(init);
  // Init answers may be kept for five seconds against the hour of the pictures, so a changed
  // answer reaches the game soon.
  EXPECT_EQ(init->get_header_value("Cache-Control"), "public, max-age=5");
  EXPECT_FALSE(init->get_header_value("ETag").empty());
}

// The real program against a hostile configuration server and hostile files: a server of the
// test's own on loopback answers what a compromised server, a captive portal or a rewriting
// proxy could, and the data folder holds what it should not. Every run must end by itself with
// status 0 within its time, stay under 300 MB of resident memory, make no file the game does
// not make, and say what it refused in its log.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProgramTestSupport.h"
#include "engine/asset/DataFolder.h"
#include "engine/asset/ImageCodec.h"
#include "engine/store/SettingsStore.h"
#include "tests/DiskFaults.h"

namespace {

using programtest::has;
using programtest::Line;
using namespace std::chrono_literals;

constexpr long kMaxResidentKb = 300 * 1024;

// A PNG of one colour, which compresses to next to nothing whatever its size.
std::string png(int width, int height) {
  engine::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0x80);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(engine::imageCodec().encodePng(image, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

// A popup picture of the usual size: smaller, the close button would lie under the one that
// opens the page.
const std::string& picture() {
  static const std::string bytes = png(720, 440);
  return bytes;
}

// A picture of 64 KB that decodes to 64 MiB.
const std::string& bomb() {
  static const std::string bytes = png(4096, 4096);
  return bytes;
}

// What a hostile server answers: the init request gets `answer` ("{server}" replaced by its own
// address) or a redirect; a GET gets its picture, a redirect, or 404. Every request is kept.
class HostileServer {
 public:
  explicit HostileServer(const std::string& host = "127.0.0.1") {
    _server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(_mutex);
      _requests.push_back("POST " + req.path);
      if (req.path.rfind("/rpc/mobile/other/main/init/", 0) != 0) {
        res.set_content("{}", "application/json");
      } else if (!_initRedirect.empty()) {
        res.status = 307;
        res.set_header("Location", _initRedirect);
      } else {
        res.set_content(_answer, "application/json");
      }
    });
    _server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(_mutex);
      _requests.push_back("GET " + req.path);
      if (const auto r = _redirects.find(req.path); r != _redirects.end()) {
        res.status = 302;
        res.set_header("Location", r->second);
      } else if (const auto p = _pictures.find(req.path); p != _pictures.end()) {
        res.set_content(p->second, "image/png");
      } else if (!_anyPicture.empty()) {
        res.set_content(_anyPicture, "image/png");
      } else {
        res.status = 404;
      }
    });
    _server.set_keep_alive_max_count(1);
    _port = _server.bind_to_any_port(host);
    _url = "http://" + host + ":" + std::to_string(_port);
    _thread = std::thread([this] { _server.listen_after_bind(); });
    while (!_server.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~HostileServer() {
    _server.stop();
    _thread.join();
  }

  const std::string& url() const { return _url; }
  void answer(const std::string& text) {
    std::string out;
    size_t from = 0;
    for (size_t at = text.find("{server}"); at != std::string::npos;
         at = text.find("{server}", from)) {
      out.append(text, from, at - from).append(_url);
      from = at + 8;
    }
    out.append(text, from, std::string::npos);
    std::lock_guard<std::mutex> lock(_mutex);
    _answer = std::move(out);
  }
  void picture(const std::string& path, std::string body) {
    std::lock_guard<std::mutex> lock(_mutex);
    _pictures[path] = std::move(body);
  }
  // Every GET without a picture of its own gets this one.
  void anyPicture(std::string body) {
    std::lock_guard<std::mutex> lock(_mutex);
    _anyPicture = std::move(body);
  }
  void redirect(const std::string& path, const std::string& location) {
    std::lock_guard<std::mutex> lock(_mutex);
    _redirects[path] = location;
  }
  void redirectInit(const std::string& location) {
    std::lock_guard<std::mutex> lock(_mutex);
    _initRedirect = location;
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
  }
  size_t gets() {
    const std::vector<std::string> r = requests();
    return static_cast<size_t>(std::count_if(
        r.begin(), r.end(), [](const std::string& s) { return s.rfind("GET ", 0) == 0; }));
  }

 private:
  httplib::Server _server;
  int _port = 0;
  std::string _url;
  std::thread _thread;
  std::mutex _mutex;
  std::string _answer = "{}";
  std::string _initRedirect;
  std::string _anyPicture;
  std::map<std::string, std::string> _pictures;
  std::map<std::string, std::string> _redirects;
  std::vector<std::string> _requests;
};

// An init answer with the service running, the given events and promotions, nothing else.
std::string answerWith(const std::string& events, const std::string& popups,
                       const std::string& more = "") {
  return R"({"popup_period": 0, "time": 1800000000000,
             "status_info": {"version_code": 1, "active": 1, "use_youtube": 0,
                             "use_home_apps": 0}, )" +
         more + R"("event_info": [)" + events + R"(], "popup_list": [)" + popups + "]}";
}

std::string event(const std::string& key, const std::string& picture,
                  const std::string& label = "Go", const std::string& name = "e") {
  return R"({"tbl_key": ")" + key + R"(", "event_name": ")" + name +
         R"(", "interval": 1000, "event_link": "https://e.example/", "img_url": ")" + picture +
         R"(", "btn_text": ")" + label + R"(", "fix_date": 1})";
}

std::string promotion(const std::string& package, const std::string& picture) {
  return R"({"package": ")" + package + R"(", "img_text": "Hi", "img_url": "{server}/promo/",
             "img": ")" + picture + R"(", "fix_date": 1})";
}

// `n` entries made by `make(i)`, comma-separated.
std::string many(int n, const std::function<std::string(int)>& make) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + make(i);
  return out;
}

struct Outcome {
  int status = -1;  // the exit status; minus the signal that ended it
  long peakKb = 0;  // peak resident memory
  double seconds = 0;
};

class HostileAnswerProgramTest : public programtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(::mkdir(path("data").c_str(), 0755), 0);
  }

  // The program headless on this test's data folder, traced, through the consent, with `args`;
  // its address space capped at `addressSpaceMb` when given. Measured with wait4.
  Outcome play(std::vector<std::string> args, long addressSpaceMb = 0) {
    std::vector<std::string> all = {HANGUL_PROGRAM, "--headless", "--data-dir", path("data"),
                                    "--trace", path("trace.jsonl"), "--set", "isCheckPrivacy=true",
                                    "--set", "is_korean=1"};
    all.insert(all.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = ::open(path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) std::_Exit(98);
      if (addressSpaceMb > 0) {
        const rlimit cap{static_cast<rlim_t>(addressSpaceMb) << 20,
                         static_cast<rlim_t>(addressSpaceMb) << 20};
        if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(97);
      }
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      std::_Exit(99);
    }
    Outcome run;
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.peakKb = usage.ru_maxrss;
    return run;
  }

  Outcome playAgainst(const HostileServer& server, const std::string& until = "30") {
    return play({"--server", server.url(), "--autoplay", "--until", until});
  }

  // Ended by itself with status 0 within `seconds`, under the memory bound.
  void expectWell(const Outcome& r, double seconds) {
    EXPECT_EQ(r.status, 0) << read(path("err.txt")).substr(0, 2000);
    EXPECT_LT(r.peakKb, kMaxResidentKb);
    EXPECT_LT(r.seconds, seconds);
    std::printf("    %.2f s, %.1f MB peak\n", r.seconds, static_cast<double>(r.peakKb) / 1024);
  }

  // The data folder holds the game's own files and `pictures`, nothing else.
  void expectOnly(const std::set<std::string>& pictures) {
    for (const std::string& name : diskfaults::filesIn(path("data"))) {
      EXPECT_TRUE(engine::datafolder::isKept(name) || pictures.count(name))
          << "a file the game did not make: " << name;
    }
    for (const std::string& name : pictures) {
      EXPECT_TRUE(std::filesystem::exists(path("data/" + name))) << name;
    }
  }

  // Log lines holding every part.
  size_t logged(const std::vector<std::string>& parts) {
    size_t n = 0;
    for (const Line& l : only({"log"})) {
      const rapidjson::Document d = programtest::parseJson(l.text);
      const std::string text = d["text"].GetString();
      n += std::all_of(parts.begin(), parts.end(),
                       [&](const std::string& p) { return text.find(p) != std::string::npos; });
    }
    return n;
  }
  bool reached(const std::string& part) {
    const std::vector<Line> t = trace();
    return std::any_of(t.begin(), t.end(), [&](const Line& l) { return has(l, part); });
  }
};

// Picture names that would once make files of their own in the data folder, cut at a NUL:
// "evil.sh", a settings file of PNG bytes, a report store that is no database.
TEST_F(HostileAnswerProgramTest, PictureNamesPlantNoFileInTheDataFolder) {
  HostileServer server;
  server.anyPicture(picture());
  const std::string names[] = {"evil.sh\\u0000.png", "settings.xml\\u0000.png",
                               "server-reports.sqlite\\u0000.png", "hangul.log\\u0000.png",
                               ".hidden.png", "a\\u0001.png", "good.png.tmp77"};
  std::string events;
  for (size_t i = 0; i < std::size(names); ++i) {
    events += event("k" + std::to_string(i), "{server}/e/" + names[i]) + ",";
  }
  server.answer(answerWith(events + event("good", "{server}/e/good.png"), ""));
  expectWell(playAgainst(server), 20);
  expectOnly({"good.png"});
  EXPECT_EQ(logged({"no file may be named after it"}), std::size(names));
  EXPECT_EQ(logged({"evil.sh\\x00.png", "a NUL"}), 1u);
  EXPECT_EQ(server.gets(), 1u) << "nothing fetched for the others";
  EXPECT_TRUE(reached("\"scene\":\"GameKorean\"")) << "the good event shown, and on";
}

// Names the form body once joined unescaped: a promotion whose report was refused (lost), an
// event whose name forged two more keys. The development server stores them as sent.
TEST_F(HostileAnswerProgramTest, ReportsReachTheServersRowsAsTheirNamesAre) {
  const std::string answers = path("answers/normal");
  const std::string pictures = path("pictures");
  ASSERT_TRUE(std::filesystem::create_directories(answers));
  ASSERT_TRUE(std::filesystem::create_directories(pictures + "/promo"));
  std::ofstream(pictures + "/event.png", std::ios::binary) << picture();
  std::ofstream(pictures + "/promo/promo.png", std::ios::binary) << picture();
  std::ofstream(answers + "/korean.json")
      << answerWith(event("k", "{server}/event.png", "Go", "winter&home=99&banner=5"),
                    promotion("com.promo 50% off", "promo.png"));
  const std::string db = path("reports.sqlite");
  {
    programtest::ServerProcess server({"--answers", path("answers"), "--pictures", pictures}, db,
                                      path("server.log"));
    ASSERT_FALSE(server.url().empty()) << server.log();
    expectWell(play({"--server", server.url(), "--autoplay", "--until", "30"}), 20);
    EXPECT_TRUE(server.stop()) << server.log();
    EXPECT_EQ(server.log().find("bad "), std::string::npos) << server.log();
  }
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> rows;
  sqlite3_exec(
      handle,
      "SELECT kind, ifnull(event_name, '-'), ifnull(target, '-'), ifnull(home, '-'), "
      "ifnull(banner, '-'), ifnull(event_type, '-'), extra FROM reports "
      "WHERE kind = 'event' OR target <> '' ORDER BY id",
      [](void* out, int n, char** values, char**) {
        std::string row;
        for (int i = 0; i < n; ++i) row += std::string(i ? "|" : "") + (values[i] ? values[i] : "");
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(handle);
  EXPECT_EQ(rows, (std::vector<std::string>{"event|winter&home=99&banner=5|-|-|-|show|{}",
                                            "show|-|com.promo 50% off|0|0|-|{}"}));
}

// Pictures that decode to far more than they weigh: refused at the door, or, within the size a
// popup draws them at, released as each popup closes.
TEST_F(HostileAnswerProgramTest, PicturesCannotEatTheMemory) {
  HostileServer server;
  {
    SCOPED_TRACE("forty 4096 x 4096 pictures");
    server.anyPicture(bomb());
    server.answer(answerWith(many(40, [](int i) {
                               return event("k" + std::to_string(i),
                                            "{server}/big/" + std::to_string(i) + ".png");
                             }),
                             ""));
    expectWell(playAgainst(server), 20);
    expectOnly({});
    EXPECT_EQ(logged({"4096x4096 is larger than the 1024x614 it is drawn in, not stored"}), 16u);
    EXPECT_TRUE(reached("\"scene\":\"GameKorean\"")) << "no popup without a picture in the way";
  }
  {
    SCOPED_TRACE("a 4096 x 4096 picture already in the data folder");
    std::ofstream(path("data/planted.png"), std::ios::binary) << bomb();
    server.anyPicture(picture());
    server.answer(answerWith(event("p", "{server}/planted.png"), ""));
    expectWell(playAgainst(server), 20);
    EXPECT_EQ(logged({"planted.png", "the file kept for it is no picture to show (4096x4096"}), 1u);
    EXPECT_EQ(read(path("data/planted.png")), picture()) << "fetched again, so its popup has one";
    EXPECT_EQ(logged({"larger than the 1024x614 allowed"}), 0u) << "never decoded";
    std::filesystem::remove(path("data/planted.png"));
  }
  {
    SCOPED_TRACE("forty pictures as large as the screen, each closed");
    server.anyPicture(png(1024, 614));
    server.answer(answerWith(many(40, [](int i) {
                               return event("s" + std::to_string(i),
                                            "{server}/screen/" + std::to_string(i) + ".png");
                             }),
                             ""));
    expectWell(playAgainst(server, "60"), 30);
    std::set<std::string> stored;
    for (int i = 0; i < 16; ++i) stored.insert(std::to_string(i) + ".png");
    expectOnly(stored);
    EXPECT_EQ(logged({"event_info: 24 entries past the first 16 left out"}), 1u);
  }
}

// An answer with more popups than any home screen shows, or texts no popup can show.
TEST_F(HostileAnswerProgramTest, OneAnswerGivesNoMoreThanAHomeScreenShows) {
  HostileServer server;
  server.anyPicture(picture());
  {
    SCOPED_TRACE("a thousand events and promotions");
    server.answer(answerWith(
        many(1000, [](int i) { return event("k" + std::to_string(i), "{server}/e" + std::to_string(i) + ".png"); }),
        many(1000, [](int i) { return promotion("p", "p" + std::to_string(i) + ".png"); })));
    expectWell(playAgainst(server, "60"), 30);
    EXPECT_EQ(server.gets(), 32u);
    EXPECT_EQ(logged({"event_info: 984 entries past the first 16 left out"}), 1u);
    EXPECT_EQ(logged({"popup_list: 984 entries past the first 16 left out"}), 1u);
  }
  {
    SCOPED_TRACE("a hundred thousand promotions");
    const size_t before = server.gets();
    server.answer(answerWith("", many(100000, [](int i) {
                                 return promotion("p", "q" + std::to_string(i) + ".png");
                               })));
    expectWell(playAgainst(server), 20);
    EXPECT_EQ(server.gets(), before) << "not one picture fetched";
    EXPECT_EQ(logged({"more than the limit of 1048576; not read"}), 1u);
  }
  {
    SCOPED_TRACE("a button label of half a million characters");
    server.answer(answerWith(event("long", "{server}/long.png", std::string(500000, 'W')), ""));
    expectWell(playAgainst(server, "20"), 10);
    EXPECT_EQ(logged({"btn_text of 500000 bytes cut to 100 characters"}), 1u);
  }
}

// Under an address-space cap only a little above what a plain run needs, every answer above
// still ends well, the trace (whose lines carry the answers) included.
TEST_F(HostileAnswerProgramTest, RunningShortOfMemoryEndsNoRun) {
  HostileServer server;
  server.anyPicture(picture());
  server.answer(answerWith(event("k", "{server}/a.png"), ""));
  const std::vector<std::string> args = {"--server", server.url(), "--autoplay", "--until", "20"};
  long capMb = 0;
  for (long mb = 600; mb <= 3000 && capMb == 0; mb += 200) {
    if (play(args, mb).status == 0) capMb = mb + 200;
  }
  if (capMb == 0) GTEST_SKIP() << "a plain run needs more than 3 GB of address space here";
  std::printf("    address space capped at %ld MB\n", capMb);
  server.anyPicture(bomb());
  const std::string answers[] = {
      answerWith(many(40, [](int i) {
                   return event("b" + std::to_string(i), "{server}/" + std::to_string(i) + ".png");
                 }),
                 ""),
      R"({"x": ")" + std::string(15u << 20, 'x') + R"("})",
      answerWith(many(100000, [](int i) { return promotion("p", std::to_string(i) + ".png"); }),
                 ""),
      answerWith(event("long", "{server}/b.png", std::string(900000, 'W')), ""),
      "[" + many(500000, [](int) { return "0"; }) + "]",
      std::string(1000000, '['),
  };
  for (const std::string& a : answers) {
    server.answer(a);
    const Outcome r = play(args, capMb);
    EXPECT_EQ(r.status, 0) << a.substr(0, 40) << ": " << read(path("err.txt")).substr(0, 2000);
    std::filesystem::remove_all(path("data"));
    std::filesystem::create_directory(path("data"));
  }
}

// Redirects to another host: the init request's body is not re-sent there, nor is a picture
// fetched from there; the child sees the network notice instead.
TEST_F(HostileAnswerProgramTest, RedirectsToAnotherHostAreNotFollowed) {
  HostileServer elsewhere("127.0.0.2");
  HostileServer server;
  server.anyPicture(picture());
  write("script.txt", "at 15 dump " + path("tree.json") + "\n");
  const std::vector<std::string> args = {"--server", server.url(), "--script", path("script.txt"),
                                         "--until", "16"};
  server.redirectInit(elsewhere.url() + "/rpc/mobile/other/main/init/v2");
  expectWell(play(args), 20);
  EXPECT_EQ(logged({"redirect of a POST is not followed"}), 1u);
  EXPECT_NE(read(path("tree.json")).find("네트워크 연결이 불안정해요."), std::string::npos);

  server.redirectInit("");
  server.redirect("/away.png", elsewhere.url() + "/away.png");
  server.answer(answerWith(event("k", "{server}/away.png"), ""));
  expectWell(play(args), 20);
  EXPECT_EQ(logged({"a redirect to another scheme, host or port is not followed"}), 1u);
  EXPECT_NE(read(path("tree.json")).find("네트워크 연결이 불안정해요."), std::string::npos);
  EXPECT_TRUE(elsewhere.requests().empty());
  expectOnly({});
}

// A server's key a megabyte long makes no settings key of it, and stamps whose time has passed
// leave the file.
TEST_F(HostileAnswerProgramTest, ServerKeysStayShortAndPassedStampsGo) {
  {
    engine::SettingsStore store(path("data/settings.xml"));
    store.setFloat("event_old_1.000000", 1000);     // long passed
    store.setFloat("event_later_1.000000", 4e12f);  // still hides "later"
    ASSERT_TRUE(store.flush());
  }
  HostileServer server;
  server.anyPicture(picture());
  server.answer(answerWith(event(std::string(300000, 'K'), "{server}/k.png"), ""));
  expectWell(playAgainst(server), 20);
  EXPECT_EQ(logged({"SettingsStore::set: a key longer than the limit", "not stored"}), 1u);
  const std::string text = read(path("data/settings.xml"));
  EXPECT_LT(text.size(), 2000u);
  EXPECT_EQ(text.find("event_old_"), std::string::npos);
  EXPECT_NE(text.find("event_later_"), std::string::npos);
}

// The settings file and the app settings file as they should never be: the program starts
// at once, says what it met, and (for the settings file) plays on from defaults, keeping the
// file aside.
TEST_F(HostileAnswerProgramTest, SettingsAndAppSettingsFilesThatAreNotWhatTheySeem) {
  const std::string settings = path("data/settings.xml");
  // Written a megabyte at a time: the test's own memory is the child's until it execs.
  const auto huge = [](const std::string& f) {
    std::ofstream out(f);
    out << "<settings>";
    const std::string spaces(1u << 20, ' ');
    for (int i = 0; i < 64; ++i) out << spaces;
    out << "</settings>";
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> plant;
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to /dev/zero",
       [](const std::string& f) { ASSERT_EQ(::symlink("/dev/zero", f.c_str()), 0); },
       "not a regular file"},
      {"64 MB", huge,
       "more than the limit of 8388608 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(settings);
    c.plant(settings);
    expectWell(play({"--until", "10"}), 10);
    EXPECT_EQ(logged({settings, c.says, "kept as", ".corrupt"}), 1u);
    EXPECT_TRUE(reached("\"scene\":\"MainScene\""));
    std::filesystem::remove(settings + ".corrupt");

    const std::string config = path("config.json");
    c.plant(config);
    const Outcome r = play({"--config", config, "--until", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_LT(r.seconds, 10);
    EXPECT_NE(read(path("err.txt")).find(config), std::string::npos);
    EXPECT_NE(read(path("err.txt")).find(c.says), std::string::npos) << read(path("err.txt"));
    std::filesystem::remove(config);
  }

  // Values that would once change without a word: logged, the file kept aside whole.
  const std::pair<const char*, const char*> texts[] = {
      {"<float key=\"interval_popup_time\">1e999</float>", "bad entry <float key=\"interval_popup_time\">"},
      {"<string key=\"s\">a&#0;b</string>", "a character reference to NUL"},
  };
  for (const auto& [entry, says] : texts) {
    SCOPED_TRACE(entry);
    std::ofstream(settings) << "<?xml version=\"1.0\"?><settings><bool key=\"isCheckPrivacy\">"
                               "true</bool>" << entry << "</settings>";
    expectWell(play({"--until", "5"}), 10);
    EXPECT_EQ(logged({settings, says, "kept as"}), 1u);
    std::filesystem::remove(settings + ".corrupt");
  }
  std::ofstream(settings) << "<?xml version=\"1.0\"?><settings><int key=\"is_korean\">0</int>"
                             "<int key=\"is_korean\">1</int></settings>";
  expectWell(play({"--until", "5"}), 10);
  EXPECT_EQ(logged({settings, "\"is_korean\" given twice, the last value kept"}), 1u);
}

}  // namespace

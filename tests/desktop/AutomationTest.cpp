// The run set-up of the desktop program: persisted --set values with their types, and the exit
// line of a run the game ends itself.

#include "desktop/Automation.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fstream>
#include <sstream>

#include "Classes/app/Util.h"
#include "Classes/net/CommonRPC.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/http/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/setup/Backends.h"
#include "engine/store/SettingsStore.h"
#include "engine/testing/Harness.h"
#include "host/AppConfig.h"
#include "host/HostBridge.h"

namespace {

// Drives desktop::Automation in the test process and checks what it leaves on disk: the settings
// file and the JSON-lines trace. The fixture gives a test its own temporary folder, points the
// options there and reloads the process-wide app config, because setUp writes server addresses
// into it. A typical test adjusts the options, calls setUp, makes the engine or host do something,
// calls exit and only then searches the trace text. The settings store, app config, seed clock and
// CommonRPC instance are global, so tests that change them further put them back themselves. The
// last test lets a child process end itself and reads the trace it left.
class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/hangul-automation-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _dir = pattern;
    options.headless = true;
    options.dataDir = _dir + "/data";
    options.trace = _dir + "/trace.jsonl";
    // The program opens its store once; each test here has a data folder of its own.
    engine::SettingsStore::getInstance().open(options.dataDir + "/settings.xml");
    freshConfig();
  }
  void TearDown() override {
    if (std::system(("rm -rf '" + _dir + "'").c_str()) != 0) {
    }
  }
  // The shipped settings file as a fresh program reads it (a run resolves its server
  // addresses).
  static void freshConfig() {
    // The ASSERT below leaves only this function, so a caller goes on with the previous config
    // after a failed load, though the test is already marked as failed.
    std::string error;
    auto config =
        host::AppConfig::load(std::string(HANGUL_ASSET_DIR) + "/app/settings.json", &error);
    ASSERT_TRUE(config) << error;
    host::setAppConfig(*config);
  }
  // Reads whatever options.trace names at the time of the call, which lets a test point it at
  // another file first. A file that cannot be opened gives an empty string.
  std::string traceText() const {
    std::ifstream in(options.trace);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string _dir;
  desktop::Options options;
};

TEST_F(AutomationTest, SetValuesArePersistedWithTheirTypes) {
  // Five entries for four keys: is_korean comes twice, so the size check of 4 and the value 2
  // together show that a later entry replaces an earlier one. The text alone decides the type: 2
  // is an Int, false a Bool, 1.5e12 a Float, and anything else here a String.
  options.settings = {"is_korean=0", "isBackSound=false", "interval_popup_time=1.5e12", "name=한글",
                      "is_korean=2"};
  desktop::Automation a;
  std::string error;
  ASSERT_TRUE(a.setUp(options, HANGUL_ASSET_DIR, &error)) << error;
  // A second store on the same path reads the file itself, so the values must already be on disk
  // before exit is called.
  const engine::SettingsStore next(options.dataDir + "/settings.xml");
  using Type = engine::SettingValue::Type;
  const auto& v = next.values();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v.at("is_korean").type, Type::Int);
  EXPECT_EQ(v.at("is_korean").intValue, 2);  // the last one given
  EXPECT_EQ(v.at("isBackSound").type, Type::Bool);
  EXPECT_EQ(v.at("interval_popup_time").type, Type::Float);
  // Exact equality holds because both sides are the float nearest to 1.5e12; comparing with the
  // double literal could fail.
  EXPECT_EQ(v.at("interval_popup_time").floatValue, 1.5e12f);
  EXPECT_EQ(v.at("name").stringValue, "한글");
  a.exit(0);
  // Written before the run starts: not part of its story.
  EXPECT_EQ(traceText().find("\"setting\""), std::string::npos);
}

// A fixed seed still moves on like the wall clock, in whole seconds of game time: a clock that
// stood still reseeded every sparkle to the same draws.
TEST_F(AutomationTest, AFixedSeedClockCountsSecondsOfGameTime) {
  engine::testing::Harness h;
  options.seed = 40;
  desktop::Automation a;
  std::string error;
  ASSERT_TRUE(a.setUp(options, HANGUL_ASSET_DIR, &error)) << error;
  const unsigned start = engine::seedClock();
  EXPECT_EQ(start, 40u + static_cast<unsigned>(h.director().getTotalTime()));
  // Half a second moves the clock off a whole-second boundary, so small rounding in the summed
  // frame times cannot change the count. From a game time of 0.5 the seed is 40 + 0 = 40, and two
  // seconds later, at 2.5, it is 42.
  h.advance(0.5);
  const unsigned half = engine::seedClock();
  h.advance(2.0);
  EXPECT_EQ(engine::seedClock(), half + 2);
  // The clock is global and would stay in force for later tests in this process.
  engine::setSeedClock(nullptr);
  a.exit(0);
}

TEST_F(AutomationTest, SetUpErrorsNameWhatIsWrong) {
  struct Case {
    std::function<void(desktop::Options&)> change;
    const char* says;
  };
  // Each entry spoils one option of an otherwise valid set; says is a part of the expected
  // message, not the whole of it.
  const Case cases[] = {
      {[](desktop::Options& o) { o.script = "/nonexistent/s.txt"; },
       "/nonexistent/s.txt: cannot be read"},
      {[](desktop::Options& o) { o.trace = "/nonexistent/t.jsonl"; },
       "/nonexistent/t.jsonl: cannot be written"},
      {[](desktop::Options& o) { o.host = {"network=often"}; }, "--host network=often"},
      {[](desktop::Options& o) { o.dataDir = "/proc/none/data"; },
       "--data-dir /proc/none/data: cannot be created"},
      {[](desktop::Options& o) { o.server = "ftp://x"; }, "--server ftp://x"},
      {[](desktop::Options& o) { o.serverAnswer = "sunny"; },
       "embedded server: --server-answer sunny: no such situation"},
      {[](desktop::Options& o) { o.assets = "/nonexistent"; },
       "--assets /nonexistent: No such file or directory"},
      {[](desktop::Options& o) { o.assets = "/etc/passwd"; }, "--assets /etc/passwd: not a folder"},
      {[](desktop::Options& o) { o.assets = "/"; },
       "--assets /: not the game's asset folder (app/settings.json: No such file or directory)"},
  };
  for (const Case& c : cases) {
    // An earlier case may have got far enough to change the global config, so each one starts from
    // the shipped file.
    freshConfig();
    desktop::Options o = options;
    c.change(o);
    desktop::Automation a;
    std::string error;
    EXPECT_FALSE(a.setUp(o, HANGUL_ASSET_DIR, &error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(AutomationTest, RequestsLogLinesSettingsAndHostCallsAreTraced) {
  httplib::Server server;
  server.Post("/init", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"ok\":1}", "application/json");
  });
  server.set_keep_alive_max_count(1);  // the client keeps its connection: do not wait on it
  // Binding before the thread starts makes the port known here; the system picks a free one, so
  // parallel runs do not collide.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  {
    desktop::Automation a;
    std::string error;
    ASSERT_TRUE(a.setUp(options, HANGUL_ASSET_DIR, &error)) << error;
    engine::installHttpClient();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/init";
    bool done = false;
    engine::HttpClient::getInstance().post(url, "os=android&language=korean",
                                           [&](const engine::HttpResponse&) { done = true; });
    // The frame length is only a number passed in and takes no real time, while the server answers
    // on its own thread. The sleep gives it that time: 500 frames of 2 ms are at least one second
    // before the test gives up.
    for (int i = 0; i < 500 && !done; ++i) {
      engine::Director::getInstance()->mainLoopStep(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(done);
    engine::log("said \"%s\"", "안녕");
    // The literal is split because b is a hex digit: "\xffb" would be read as one escape too large
    // for a char. The lone 0xff is not valid UTF-8 and is expected in the trace as U+FFFD.
    engine::log("frame '%s'",
                "a\xff"
                "b");  // bytes from a damaged file
    // The trace must show 0.1, not the float's longer expansion as a double (0.10000000149...).
    engine::SettingsStore::getInstance().setFloat("interval_popup_time", 0.1f);
    engine::SettingsStore::getInstance().flush();
    host::bridge().moveAppStore("com.other");
    a.exit(0);
  }
  // stop makes listen_after_bind return, so the join can finish; a thread still joinable when
  // destroyed would terminate the process.
  server.stop();
  serving.join();

  const std::string trace = traceText();
  // The parts end with the closing brace, which pins down the last field; whatever stands before
  // "type" is left open. The 8 bytes of http-done are the length of {"ok":1}.
  for (const std::string& part :
       {std::string("\"type\":\"http\",\"method\":\"POST\",\"url\":\"http://127.0.0.1:") +
            std::to_string(port) + "/init\",\"body\":\"os=android&language=korean\"}",
        std::string("\"type\":\"http-done\",\"url\":\"http://127.0.0.1:") + std::to_string(port) +
            "/init\",\"status\":200,\"ok\":true,\"bytes\":8}",
        std::string("\"type\":\"log\",\"text\":\"said \\\"안녕\\\"\"}"),
        std::string("\"type\":\"log\",\"text\":\"frame 'a\uFFFDb'\"}"),
        std::string("\"type\":\"setting\",\"key\":\"interval_popup_time\",\"value\":0.1}"),
        std::string("\"type\":\"flush\"}"),
        std::string("\"type\":\"host\",\"method\":\"moveAppStoreJNI\",\"args\":[\"com.other\"]}"),
        std::string("\"type\":\"exit\",\"status\":0}")}) {
    EXPECT_NE(trace.find(part), std::string::npos) << part << "\n" << trace;
  }
}

// The shipped settings file names the embedded server: the game's client talks to it, its
// pictures land in the data folder, and its request lines are in the trace.
TEST_F(AutomationTest, TheEmbeddedServerAnswersTheGame) {
  {
    desktop::Automation a;
    std::string error;
    ASSERT_TRUE(a.setUp(options, HANGUL_ASSET_DIR, &error)) << error;
    engine::installHttpClient();
    const std::string server = host::appConfig().initServer;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(server.rfind("http://127.0.0.1:", 0), 0u) << server;
    EXPECT_EQ(host::appConfig().reportServer, server);
    // Collecting the answers instead of setting a flag lets one comparison catch a failure, a
    // missing answer and a repeated one.
    std::vector<bool> calls;
    CommonRPC::getInstance()->startNetwork([&](bool ok) { calls.push_back(ok); });
    for (int i = 0; i < 1000 && calls.empty(); ++i) {
      engine::Director::getInstance()->mainLoopStep(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_EQ(Util::getInstance()->_serviceActive, 1);
    for (int i = 0; i < 5; ++i) engine::Director::getInstance()->mainLoopStep(1.0f / 60);
    a.exit(0);
  }
  // The instance outlives the test, so it is deleted by hand; the pointer must be cleared too, or
  // later users would reach freed memory.
  delete CommonRPC::_instance;
  CommonRPC::_instance = nullptr;
  host::setAppConfig(host::AppConfig());
  // good() shows only that the file exists and can be opened, not that its picture is whole.
  for (const char* name : {"video_channel.png", "event_01_en.png", "promo_english.png"}) {
    EXPECT_TRUE(std::ifstream(options.dataDir + "/" + name).good()) << name;
  }
  const std::string trace = traceText();
  for (const char* part : {"hangul-server: POST /rpc/mobile/other/main/init/v2 200",
                           "hangul-server: GET /event/event_02_en.png 200",
                           "/init/v2\",\"body\":"
                           "\"os=android&package_name=com.hangulcourse.game&language=english\""}) {
    EXPECT_NE(trace.find(part), std::string::npos) << part << "\n" << trace;
  }
}

TEST_F(AutomationTest, ARunTheGameEndsWritesItsExitLine) {
  // This style starts the test program again for the child instead of going on in a bare fork,
  // where threads of the parent would be missing and locks they held would stay locked.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // other tests leave worker threads behind
  // The child runs the test afresh, with a folder of its own that it cannot remove once it has
  // ended: it works in one that we know, and traces there.
  auto folderOf = [](pid_t parent) {
    // Both sides arrive at the same path: the child passes getppid(), the parent getpid(). With
    // parent 1234 it is /tmp/hangul-automation-exit-1234.
    return "/tmp/hangul-automation-exit-" + std::to_string(parent);
  };
  // The child removes its own _dir first because it ends without reaching TearDown. Status 99
  // keeps a failed set-up apart from the expected 3. Automation::exit is not called here, so the
  // exit line must come from host::exitApp.
  EXPECT_EXIT(
      {
        std::filesystem::remove_all(_dir);
        options.dataDir = folderOf(getppid()) + "/data";
        options.trace = folderOf(getppid()) + "/trace.jsonl";
        engine::SettingsStore::getInstance().open(options.dataDir + "/settings.xml");
        desktop::Automation a;
        std::string error;
        if (!a.setUp(options, HANGUL_ASSET_DIR, &error)) std::_Exit(99);
        host::bridge().forceUpdateApp();
        host::exitApp(3);
      },
      ::testing::ExitedWithCode(3), "");
  // Only the child's copy of options was changed, so the parent has to be pointed at that trace as
  // well.
  options.trace = folderOf(getpid()) + "/trace.jsonl";
  const std::string trace = traceText();
  // Removed once the text is in memory and before the checks, so a failing check leaves no folder
  // behind.
  std::filesystem::remove_all(folderOf(getpid()));
  EXPECT_NE(trace.find("\"type\":\"host\",\"method\":\"forceUpdateAppJNI\",\"args\":[]}"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("\"type\":\"exit\",\"status\":3}"), std::string::npos) << trace;
}

}  // namespace

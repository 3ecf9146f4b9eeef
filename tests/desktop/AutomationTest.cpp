// The run set-up of the desktop program: persisted --set values with their types, and the exit
// line of a run the game ends itself.

#include "desktop/Automation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "engine/store/SettingsStore.h"
#include "host/HostBridge.h"

namespace {

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hangul-automation-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _dir = pattern;
    options.headless = true;
    options.dataDir = _dir + "/data";
    options.trace = _dir + "/trace.jsonl";
  }
  void TearDown() override {
    if (std::system(("rm -rf '" + _dir + "'").c_str()) != 0) {
    }
  }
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
  options.settings = {"is_korean=0", "isBackSound=false", "interval_popup_time=1.5e12", "name=한글",
                      "is_korean=2"};
  desktop::Automation a;
  std::string error;
  ASSERT_TRUE(a.setUp(options, HANGUL_ASSET_DIR, &error)) << error;
  const engine::SettingsStore next(options.dataDir + "/settings.xml");
  using Type = engine::SettingValue::Type;
  const auto& v = next.values();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v.at("is_korean").type, Type::Int);
  EXPECT_EQ(v.at("is_korean").intValue, 2);  // the last one given
  EXPECT_EQ(v.at("isBackSound").type, Type::Bool);
  EXPECT_EQ(v.at("interval_popup_time").type, Type::Float);
  EXPECT_EQ(v.at("interval_popup_time").floatValue, 1.5e12f);
  EXPECT_EQ(v.at("name").stringValue, "한글");
  a.exit(0);
  // Written before the run starts: not part of its story.
  EXPECT_EQ(traceText().find("\"setting\""), std::string::npos);
}

TEST_F(AutomationTest, SetUpErrorsNameWhatIsWrong) {
  struct Case {
    std::function<void(desktop::Options&)> change;
    const char* says;
  };
  const Case cases[] = {
      {[](desktop::Options& o) { o.script = "/nonexistent/s.txt"; },
       "/nonexistent/s.txt: cannot be read"},
      {[](desktop::Options& o) { o.trace = "/nonexistent/t.jsonl"; },
       "/nonexistent/t.jsonl: cannot be written"},
      {[](desktop::Options& o) { o.host = {"network=often"}; }, "--host network=often"},
      {[](desktop::Options& o) { o.dataDir = "/proc/none/data"; },
       "--data-dir /proc/none/data: cannot be created"},
  };
  for (const Case& c : cases) {
    desktop::Options o = options;
    c.change(o);
    desktop::Automation a;
    std::string error;
    EXPECT_FALSE(a.setUp(o, HANGUL_ASSET_DIR, &error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(AutomationTest, ARunTheGameEndsWritesItsExitLine) {
  EXPECT_EXIT(
      {
        desktop::Automation a;
        std::string error;
        if (!a.setUp(options, HANGUL_ASSET_DIR, &error)) std::_Exit(99);
        host::bridge().forceUpdateApp();
        host::exitApp(3);
      },
      ::testing::ExitedWithCode(3), "");
  const std::string trace = traceText();
  EXPECT_NE(trace.find("\"type\":\"host\",\"method\":\"forceUpdateAppJNI\",\"args\":[]}"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("\"type\":\"exit\",\"status\":3}"), std::string::npos) << trace;
}

}  // namespace

// The log's two levels: every line reaches the observers; standard error gets what its level
// lets through.

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Refuse.h"
#include "tests/LogCapture.h"

namespace {

TEST(Log, StandardErrorGetsWhatItsLevelLetsThroughAndObserversEverything) {
  struct Case {
    const char* what;
    bool toStderr;
    engine::LogLevel least;
    // Indices follow the order of the calls below: 0 is log, 1 is warn, 2 is the refusal, so {1,
    // 2} expects all but the info line.
    std::vector<size_t> shown;  // which of the three lines
  } cases[] = {
      {"every line", true, engine::LogLevel::Info, {0, 1, 2}},
      {"warnings only", true, engine::LogLevel::Warning, {1, 2}},
      {"silenced", false, engine::LogLevel::Info, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> seen;
    const engine::ObserverToken token =
        engine::addLogObserver([&](const std::string& line) { seen.push_back(line); });
    engine::setLogToStderr(c.toStderr);
    engine::setStderrLevel(c.least);
    std::string shown;
    {
      StderrCapture capture;
      engine::log("info %d", 1);
      engine::warn("warning %d\n", 2);
      ENGINE_REFUSE("refused %d", 3);
      shown = capture.text();
    }
    // Both settings are global and the observer writes to the local `seen`, so all are put back
    // before the first ASSERT, which could leave the test early.
    engine::setLogToStderr(true);
    engine::setStderrLevel(engine::LogLevel::Info);
    engine::removeLogObserver(token);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "info 1");
    // The newline that ended the format is gone: observers get bare lines.
    EXPECT_EQ(seen[1], "warning 2");
    EXPECT_NE(seen[2].find(": refused 3"), std::string::npos) << seen[2];
    std::string expected;
    // Built from what observers heard, one newline per line, so a doubled or missing newline on
    // standard error fails too.
    for (size_t i : c.shown) expected += seen[i] + "\n";
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace

// The program's log file: every line of the engine's log, one run after another, turned over
// to hangul.log.1 when it is full so that the two stay within twice its size.

#include "desktop/LogFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "engine/base/Log.h"
#include "tests/LogCapture.h"

namespace {

std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  std::istringstream in(programtest::readAll(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LogFile, EveryLineInOrderTurnedOverWhenFull) {
  char pattern[] = "/tmp/hangul-logfile-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  const LogCapture quiet;  // off the test's standard error

  constexpr size_t kMax = 300;
  std::vector<std::string> logged = {"--- run 1 ---"};
  {
    desktop::LogFile file(kMax);
    std::string error;
    ASSERT_TRUE(file.open(dir + "data/", logged.back(), &error)) << error;
    for (int i = 0; i < 40; ++i) {
      logged.push_back("line " + std::to_string(i) + " of the first run");
      engine::log("%s", logged.back().c_str());
    }
  }
  engine::log("after the file is gone");
  {
    desktop::LogFile file(kMax);
    std::string error;
    logged.push_back("--- run 2 ---");
    ASSERT_TRUE(file.open(dir + "data/", logged.back(), &error)) << error;
    logged.push_back("a warning of the second run");
    engine::warn("%s", logged.back().c_str());
  }

  const std::vector<std::string> old = linesOf(dir + "data/hangul.log.1");
  const std::vector<std::string> current = linesOf(dir + "data/hangul.log");
  ASSERT_FALSE(old.empty());
  ASSERT_FALSE(current.empty());
  EXPECT_LE(std::filesystem::file_size(dir + "data/hangul.log.1"), kMax);
  EXPECT_LE(std::filesystem::file_size(dir + "data/hangul.log"), kMax);
  // Together they are the newest lines, whole and in order; older ones are gone.
  std::vector<std::string> kept = old;
  kept.insert(kept.end(), current.begin(), current.end());
  ASSERT_LT(kept.size(), logged.size());
  EXPECT_EQ(kept, std::vector<std::string>(logged.end() - static_cast<long>(kept.size()),
                                           logged.end()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "data"),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(LogFile, AFolderThatCannotHoldItIsNamed) {
  desktop::LogFile file;
  std::string error;
  EXPECT_FALSE(file.open("/proc/none/", "--- run ---", &error));
  EXPECT_EQ(error.rfind("/proc/none/hangul.log: ", 0), 0u) << error;
}

}  // namespace

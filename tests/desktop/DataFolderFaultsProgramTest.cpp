// Whole headless runs with a data folder that takes no writes: full, read-only, or under a
// file-size limit of 0. The child still gets through the home screen into the course, the
// program ends normally, and the settings file it started with reads back unchanged.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "ProgramTestSupport.h"
#include "engine/store/SettingsStore.h"
#include "tests/DiskFaults.h"

namespace {

using programtest::has;
using programtest::Line;

class DataFolderFaultsProgramTest : public programtest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(::mkdir(path("data").c_str(), 0755), 0);
  }

  // A settings file as a run that got past the consent leaves it; its text.
  std::string seedSettings() {
    engine::SettingsStore store(path("data/settings.xml"));
    store.setBool("isCheckPrivacy", true);
    store.setInt("is_korean", 1);
    EXPECT_TRUE(store.flush());
    return read(path("data/settings.xml"));
  }

  void expectTheGameRanWithoutStoring(const std::string& settings) {
    const std::vector<Line> t = trace();
    auto count = [&](std::initializer_list<std::string> parts) {
      int n = 0;
      for (const Line& l : t) {
        bool all = true;
        for (const std::string& p : parts) all = all && has(l, p);
        n += all ? 1 : 0;
      }
      return n;
    };
    EXPECT_EQ(count({"\"scene\":\"GameKorean\""}), 1) << "the course began";
    EXPECT_EQ(count({"\"type\":\"exit\"", "\"status\":0"}), 1);
    EXPECT_GE(count({"\"log\"", "cannot write file", ".png"}), 1);
    EXPECT_GE(count({"\"log\"", "settings", "flush failed"}), 1);
    EXPECT_EQ(count({"moveWebView"}), 0) << "no popup without its picture, whose close button "
                                            "would lie under the one that opens the page";
    EXPECT_EQ(read(path("data/settings.xml")), settings);
    EXPECT_EQ(engine::SettingsStore(path("data/settings.xml")).getBool("isCheckPrivacy"), true);
    for (const std::string& name : diskfaults::filesIn(path("data"))) {
      EXPECT_EQ(name.find(".png"), std::string::npos) << name;
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
};

TEST_F(DataFolderFaultsProgramTest, AFullOrReadOnlyDataFolder) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    diskfaults::ScopedTmpfs disk(path("data"));
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    const std::string settings = seedSettings();
    if (readOnly) {
      ASSERT_TRUE(disk.makeReadOnly());
    } else {
      disk.fill();
    }
    ASSERT_EQ(run("--autoplay --until 40"), 0) << read(path("err.txt"));
    expectTheGameRanWithoutStoring(settings);
    // Said once on the terminal, with the reason, among a line or two at most.
    const std::string err = read(path("err.txt"));
    const std::string said = "settings cannot be saved in '" + path("data/settings.xml") + "': ";
    const size_t at = err.find(said);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(said, at + 1), std::string::npos) << err;
    EXPECT_NE(err.find(readOnly ? "(Read-only file system)" : "(No space left on device)", at),
              std::string::npos)
        << err;
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 2) << err;
  }
}

TEST_F(DataFolderFaultsProgramTest, NoFileMayGrowAtAll) {
  // Any user can do this: every write to a file fails with EFBIG. The trace goes through a
  // pipe, which the limit does not reach.
  const std::string settings = seedSettings();
  const std::string command = "{ (trap '' XFSZ; ulimit -f 0; exec '" + std::string(HANGUL_PROGRAM) +
                              "' --headless --data-dir '" + path("data") +
                              "' --trace - --autoplay --until 40 2>/dev/null); echo $? >'" +
                              path("rc.txt") + "'; } | cat >'" + path("trace.jsonl") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read(path("rc.txt")), "0\n");
  expectTheGameRanWithoutStoring(settings);
}

}  // namespace

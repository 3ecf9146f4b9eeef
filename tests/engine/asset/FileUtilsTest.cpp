/*
 * Exercises name lookup, reading, atomic writing and the writable folder against a real temporary
 * directory. FileUtils is one shared instance, so each test points its search root at a fresh
 * folder, which also makes it forget the failed names it has logged. The write tests share one
 * pattern: store an old content, make the next write fail, then check the result, the old content
 * and that no temporary is left.
 */
#include "engine/asset/FileUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/DiskFaults.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name over the X's, so this has to be a modifiable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/hangul_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    files.setSearchRoot(dir);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  FileUtils& files = FileUtils::getInstance();
  std::string dir;
};

TEST_F(FileUtilsTest, NamesResolveUnderTheRootUnlessAbsolute) {
  EXPECT_EQ(files.searchRoot(), dir + "/");
  EXPECT_EQ(files.fullPath("game9_1/A/data.json"), dir + "/game9_1/A/data.json");
  EXPECT_EQ(files.fullPath("/elsewhere/x.png"), "/elsewhere/x.png");

  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/a/b"));
  std::ofstream(dir + "/a/b/data.json") << "{\"k\": 1}";
  EXPECT_TRUE(files.exists("a/b/data.json"));
  EXPECT_FALSE(files.exists("a/b")) << "a folder is not a file";
  EXPECT_FALSE(files.exists(""));
  EXPECT_EQ(files.readText("a/b/data.json"), "{\"k\": 1}");
  EXPECT_EQ(files.readBytes(dir + "/a/b/data.json").size(), 8u);
}

TEST_F(FileUtilsTest, MissingFilesReadEmptyWithOneLogLineNamingThem) {
  LogCapture log;
  EXPECT_EQ(files.readText("nope.json"), "");
  EXPECT_TRUE(files.readBytes("").empty());
  EXPECT_EQ(log.count({"nope.json"}), 1u);
  // The second line comes from the empty name, which is reported as well.
  EXPECT_EQ(log.lines().size(), 2u);

  // Asked again (a sound on every tap): the first line has said it.
  EXPECT_EQ(files.readText("nope.json"), "");
  EXPECT_TRUE(files.readBytes("nope.json").empty());
  // False because the name is already on record as failed; the reads above put it there.
  EXPECT_FALSE(files.firstFailure("nope.json"));
  EXPECT_EQ(log.lines().size(), 2u);
  // It may turn up later and go again; a new asset root starts afresh.
  std::ofstream(dir + "/nope.json") << "{}";
  EXPECT_EQ(files.readText("nope.json"), "{}");
  std::remove((dir + "/nope.json").c_str());
  // Setting the same folder again is enough to clear the record, so the next miss is logged a
  // second time.
  files.setSearchRoot(dir);
  EXPECT_EQ(files.readText("nope.json"), "");
  EXPECT_EQ(log.count({"nope.json"}), 2u);
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeOrLeavesTheOldFile) {
  const std::string path = dir + "/settings.xml";
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("old")));
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("new text")));
  EXPECT_EQ(files.readText(path), "new text");

  LogCapture log;
  // The parent folder is not created for the caller; a missing one makes the write fail.
  EXPECT_FALSE(FileUtils::writeFileAtomically(dir + "/no/such/folder/f", std::string("x")));
  EXPECT_EQ(log.count({"no/such/folder/f"}), 1u);
  // Writing over a folder fails at the rename; the folder and no temporary stay behind.
  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/taken"));
  std::ofstream(dir + "/taken/inner") << "x";
  EXPECT_FALSE(FileUtils::writeFileAtomically(dir + "/taken", std::string("x")));
  EXPECT_EQ(files.readText(path), "new text");
  // grep gives 0 on a match, so false means no leftover. ls prints bare names, which keeps the
  // "/tmp" in the folder's own path from matching.
  EXPECT_EQ(std::system(("ls '" + dir + "' | grep -q tmp").c_str()) == 0, false);
}

TEST_F(FileUtilsTest, EveryFailingStepOfAWriteIsReportedAndKeepsTheOldFile) {
  const std::string path = dir + "/pic.png";
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("old")));
  for (const diskfaults::StepFault& c : diskfaults::everyStepFailing()) {
    const char* name = diskfaults::stepName(c.step);
    SCOPED_TRACE(name);
    LogCapture log;
    {
      // The fault lasts for this block only, so the reads below and the next round meet a working
      // disk. One hit means the failing step was reached and not tried again.
      diskfaults::ScopedWriteFault fault(c.step, c.error);
      EXPECT_FALSE(FileUtils::writeFileAtomically(path, std::string("new text")));
      EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(log.count({path, name, std::strerror(c.error)}), 1u) << "one line, the real reason";
    EXPECT_EQ(files.readText(path), "old");
    EXPECT_FALSE(diskfaults::anyTemporary(dir));
  }
  // With the faults gone the same path can be written again: a failed attempt leaves nothing that
  // blocks a later one.
  EXPECT_TRUE(FileUtils::writeFileAtomically(path, std::string("new text")));
  EXPECT_EQ(files.readText(path), "new text");
}

TEST_F(FileUtilsTest, AWriteCutShortByTheFileSizeLimitFailsAndKeepsTheOldFile) {
  const std::string path = dir + "/settings.xml";
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("old")));
  // The first 4 KiB go through, then the disk says no: a partly written temporary.
  LogCapture quiet;
  // 64 KiB is sixteen times the limit, so the write cannot complete. The callback's answer comes
  // back as a number: 0 is a write that returned false.
  const int result = diskfaults::inChildWithFileSizeLimit(4096, [&] {
    return FileUtils::writeFileAtomically(path, std::string(64 * 1024, 'x')) ? 1 : 0;
  });
  EXPECT_EQ(result, 0) << "reported as failed";
  EXPECT_EQ(files.readText(path), "old");
  EXPECT_FALSE(diskfaults::anyTemporary(dir));
}

TEST_F(FileUtilsTest, WritablePathIsCreatedOnFirstUse) {
  files.setWritablePath(dir + "/data/hangul");
  // This call has to come before the access() check, since asking for the path is what creates the
  // folder, here two levels deep.
  EXPECT_EQ(files.writablePath(), dir + "/data/hangul/");
  EXPECT_EQ(::access((dir + "/data/hangul").c_str(), W_OK), 0);
}

TEST_F(FileUtilsTest, ARelativeWritablePathStaysWhereItWasGiven) {
  // A picture stored there is found again by its full name, not under the asset root.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/work"));
  // The working directory belongs to the whole process. The results are kept in variables so that
  // it can be put back before they are checked.
  ASSERT_EQ(::chdir((dir + "/work").c_str()), 0);
  files.setWritablePath("data");
  const std::string picture = files.writablePath() + "icon.png";
  const bool written = FileUtils::writeFileAtomically(picture, std::string("png"));
  const bool found = files.exists(picture);
  ASSERT_EQ(::chdir(cwd), 0);
  // Checked after leaving the folder: the path was made absolute while "data" still meant
  // work/data, so a later chdir() does not move it.
  EXPECT_EQ(files.writablePath(), dir + "/work/data/");
  EXPECT_TRUE(written);
  EXPECT_TRUE(found);
  EXPECT_EQ(files.readText(picture), "png");
}

}  // namespace
}  // namespace engine

/*
 * Checks how the FileUtils singleton finds, lists, reads and writes files. The fixture roots it in
 * a fresh temporary folder and deletes that folder afterwards. Relative names go through the
 * search root and its links.txt index of copies, or through an asset reader set in its place;
 * absolute paths go to the file system. The singleton outlives a test, so setSearchRoot is what
 * brings it back to a known state: it reads the index, forgets reported failures and leaves a
 * reader for a folder. Captured log lines and injected disk faults show how failures are reported.
 */
#include "engine/asset/FileUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/DiskFaults.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/hangul_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    files.setSearchRoot(dir);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // The one shared instance: what a test sets on it is still there when the next begins. SetUp
  // renews only the search root, so a test that needs a writable path sets its own.
  FileUtils& files = FileUtils::getInstance();
  std::string dir;
};

TEST_F(FileUtilsTest, NamesResolveUnderTheRootUnlessAbsolute) {
  // The root was given without a trailing slash and is kept with one, so that names can be
  // appended directly.
  EXPECT_EQ(files.searchRoot(), dir + "/");
  EXPECT_EQ(files.fullPath("game9_1/A/data.json"), dir + "/game9_1/A/data.json");
  EXPECT_EQ(files.fullPath("/elsewhere/x.png"), "/elsewhere/x.png");

  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/a/b"));
  std::ofstream(dir + "/a/b/data.json") << "{\"k\": 1}";
  EXPECT_TRUE(files.exists("a/b/data.json"));
  EXPECT_FALSE(files.exists("a/b")) << "a folder is not a file";
  EXPECT_FALSE(files.exists(""));
  EXPECT_EQ(files.readText("a/b/data.json"), "{\"k\": 1}");
  // {"k": 1} is 8 bytes, and the absolute path reaches the same file as the relative name above.
  EXPECT_EQ(files.readBytes(dir + "/a/b/data.json").size(), 8u);
}

TEST_F(FileUtilsTest, CopiesTheIndexNamesReadAsTheFileHoldingTheirBytes) {
  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/game9_1/01"));
  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/game9_2/01"));
  std::ofstream(dir + "/game9_1/01/bamsi.png") << "pixels";
  std::ofstream(dir + "/game9_2/01/bg.jpg") << "own";
  std::ofstream(dir + "/links.txt") << "game9_2/01/bamsi.png\tgame9_1/01/bamsi.png\n"
                                       "font.ttf\tgame9_1/01/bamsi.png\n"
                                       "no tab here\n"
                                       "/etc/passwd\tgame9_1/01/bamsi.png\n"
                                       "twice.png\tgame9_2/01/bamsi.png\n";
  LogCapture log;
  // SetUp set this root before links.txt existed; setting it again reads the index. The log
  // capture has to be in place by then to see the bad lines reported.
  files.setSearchRoot(dir);
  EXPECT_EQ(log.count({"links.txt:3"}), 1u);
  EXPECT_EQ(log.count({"links.txt:4"}), 1u);
  EXPECT_EQ(log.count({"twice.png", "itself a copy"}), 1u);

  EXPECT_TRUE(files.exists("game9_2/01/bamsi.png"));
  EXPECT_EQ(files.readText("game9_2/01/bamsi.png"), "pixels");
  EXPECT_EQ(files.fullPath("game9_2/01/bamsi.png"), dir + "/game9_1/01/bamsi.png")
      << "the caches key a copy as the file it reads";
  EXPECT_EQ(files.fullPath("game9_2/01/bg.jpg"), dir + "/game9_2/01/bg.jpg");
  EXPECT_FALSE(files.exists("twice.png"));
  EXPECT_FALSE(files.exists("no tab here"));
  // Copies and real files are merged in one sorted list, each under the name it was asked by, not
  // the path it resolves to.
  EXPECT_EQ(files.listFiles("game9_2/", true),
            (std::vector<std::string>{"game9_2/01/bamsi.png", "game9_2/01/bg.jpg"}));
  EXPECT_EQ(files.listFiles("", false), (std::vector<std::string>{"font.ttf", "links.txt"}));

  // A copy whose file is gone is missing as that file is, under its own name.
  ASSERT_EQ(std::remove((dir + "/game9_1/01/bamsi.png").c_str()), 0);
  EXPECT_FALSE(files.exists("game9_2/01/bamsi.png"));
  EXPECT_EQ(files.readText("game9_2/01/bamsi.png"), "");
  // The single line names both the missing file and the copy that was asked for.
  EXPECT_EQ(log.count({"game9_1/01/bamsi.png", "game9_2/01/bamsi.png"}), 1u);
}

TEST_F(FileUtilsTest, MissingFilesReadEmptyWithOneLogLineNamingThem) {
  LogCapture log;
  EXPECT_EQ(files.readText("nope.json"), "");
  EXPECT_TRUE(files.readBytes("").empty());
  EXPECT_EQ(log.count({"nope.json"}), 1u);
  // One line is for nope.json, the other for the empty name.
  EXPECT_EQ(log.lines().size(), 2u);

  // Asked again (a sound on every tap): the first line has said it.
  EXPECT_EQ(files.readText("nope.json"), "");
  EXPECT_TRUE(files.readBytes("nope.json").empty());
  // False because the reads above have already used up the first failure of this name.
  EXPECT_FALSE(files.firstFailure("nope.json"));
  EXPECT_EQ(log.lines().size(), 2u);
  // It may turn up later and go again; a new asset root starts afresh.
  std::ofstream(dir + "/nope.json") << "{}";
  EXPECT_EQ(files.readText("nope.json"), "{}");
  std::remove((dir + "/nope.json").c_str());
  files.setSearchRoot(dir);
  EXPECT_EQ(files.readText("nope.json"), "");
  // The count covers the whole capture: one line from before the root was set again and one after.
  EXPECT_EQ(log.count({"nope.json"}), 2u);
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeOrLeavesTheOldFile) {
  const std::string path = dir + "/settings.xml";
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("old")));
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("new text")));
  EXPECT_EQ(files.readText(path), "new text");

  LogCapture log;
  // Missing parent folders are not created by a write; the caller makes them first.
  EXPECT_FALSE(FileUtils::writeFileAtomically(dir + "/no/such/folder/f", std::string("x")));
  EXPECT_EQ(log.count({"no/such/folder/f"}), 1u);
  // Writing over a folder fails at the rename; the folder and no temporary stay behind.
  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/taken"));
  std::ofstream(dir + "/taken/inner") << "x";
  EXPECT_FALSE(FileUtils::writeFileAtomically(dir + "/taken", std::string("x")));
  EXPECT_EQ(files.readText(path), "new text");
  // grep exits with 0 when it finds a match, so comparing with false demands that no entry has
  // "tmp" in its name.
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
      // The fault lasts only for this block, so the checks below read the disk normally. One hit
      // means the failing step was reached and not tried again.
      diskfaults::ScopedWriteFault fault(c.step, c.error);
      EXPECT_FALSE(FileUtils::writeFileAtomically(path, std::string("new text")));
      EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(log.count({path, name, std::strerror(c.error)}), 1u) << "one line, the real reason";
    EXPECT_EQ(files.readText(path), "old");
    EXPECT_FALSE(diskfaults::anyTemporary(dir));
  }
  // With no fault active the same write succeeds, so the failed attempts left nothing behind that
  // blocks it.
  EXPECT_TRUE(FileUtils::writeFileAtomically(path, std::string("new text")));
  EXPECT_EQ(files.readText(path), "new text");
}

TEST_F(FileUtilsTest, AWriteCutShortByTheFileSizeLimitFailsAndKeepsTheOldFile) {
  const std::string path = dir + "/settings.xml";
  ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("old")));
  // The first 4 KiB go through, then the disk says no: a partly written temporary.
  LogCapture quiet;
  // The limit is set in a child so that it does not bind the test process. The lambda's 1 or 0
  // comes back as the result; 65536 bytes against a limit of 4096 must give 0.
  const int result = diskfaults::inChildWithFileSizeLimit(4096, [&] {
    return FileUtils::writeFileAtomically(path, std::string(64 * 1024, 'x')) ? 1 : 0;
  });
  EXPECT_EQ(result, 0) << "reported as failed";
  EXPECT_EQ(files.readText(path), "old");
  EXPECT_FALSE(diskfaults::anyTemporary(dir));
}

TEST_F(FileUtilsTest, WritablePathIsCreatedOnFirstUse) {
  files.setWritablePath(dir + "/data/hangul");
  // Neither data nor hangul exists beforehand, so both levels must have been made by the time
  // access looks.
  EXPECT_EQ(files.writablePath(), dir + "/data/hangul/");
  EXPECT_EQ(::access((dir + "/data/hangul").c_str(), W_OK), 0);
}

TEST_F(FileUtilsTest, ARelativeWritablePathStaysWhereItWasGiven) {
  // A picture stored there is found again by its full name, not under the asset root.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/work"));
  ASSERT_EQ(::chdir((dir + "/work").c_str()), 0);
  files.setWritablePath("data");
  const std::string picture = files.writablePath() + "icon.png";
  // The outcomes are kept and checked only after the working directory is restored, since relative
  // paths of later tests depend on it and TearDown deletes this folder.
  const bool written = FileUtils::writeFileAtomically(picture, std::string("png"));
  const bool found = files.exists(picture);
  ASSERT_EQ(::chdir(cwd), 0);
  // Asked from the old working directory, the path still leads into work: it was made absolute and
  // does not follow later changes of directory.
  EXPECT_EQ(files.writablePath(), dir + "/work/data/");
  EXPECT_TRUE(written);
  EXPECT_TRUE(found);
  EXPECT_EQ(files.readText(picture), "png");
}

// Packaged assets as a phone's host serves them: names only, no folder behind them.
class PackagedAssets : public AssetReader {
 public:
  std::map<std::string, std::string> files;
  // Names passed to read, in order; exists and list do not record theirs. Mutable because read is
  // const.
  mutable std::vector<std::string> asked;

  // Missing means no such name, Failed a file over the limit; a size equal to maxBytes still
  // passes. The output is cleared first, so a failure leaves it empty, and why may be null.
  ReadStatus read(const std::string& name, size_t maxBytes, std::string& out,
                  std::string* why) const override {
    asked.push_back(name);
    out.clear();
    auto it = files.find(name);
    if (it == files.end()) {
      if (why) *why = "cannot open file '" + name + "' (not packaged)";
      return ReadStatus::Missing;
    }
    if (it->second.size() > maxBytes) {
      if (why) *why = "file '" + name + "' refused: too large";
      return ReadStatus::Failed;
    }
    out = it->second;
    return ReadStatus::Ok;
  }
  bool exists(const std::string& name) const override { return files.count(name) > 0; }
  std::vector<std::string> list(const std::string& folder, bool subfolders) const override {
    std::vector<std::string> found;
    // Walks the map backwards to hand names over in descending order, so the sorted result the
    // test expects has to come from FileUtils.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
      const std::string& name = it->first;
      if (name.compare(0, folder.size(), folder) != 0) continue;
      // The folder is a bare prefix here, and a slash after it marks a subfolder. Given
      // "game9_1/A" without its slash, the search would start at index 9, hit that slash and drop
      // the folder's own files.
      if (subfolders || name.find('/', folder.size()) == std::string::npos) found.push_back(name);
    }
    return found;
  }
  std::string locate(const std::string& name) const override { return name; }
};

TEST_F(FileUtilsTest, AssetNamesGoThroughTheAssetReaderAndFullPathsToTheFileSystem) {
  auto assets = std::make_shared<PackagedAssets>();
  assets->files = {{"game9_1/A/data.json", "{}"}, {"game9_1/A/a.png", "png"},
                   {"game9_1/B/b.png", "png"}, {"splash.png", "splash"},
                   {"big.json", std::string(100, ' ')}};
  files.setAssetReader(assets);
  ASSERT_TRUE(FileUtils::makeDirectories(dir + "/data"));
  const std::string stored = dir + "/data/icon.png";
  ASSERT_TRUE(FileUtils::writeFileAtomically(stored, std::string("downloaded")));

  EXPECT_EQ(files.fullPath("splash.png"), "splash.png") << "as the reader locates it";
  EXPECT_EQ(files.readText("game9_1/A/data.json"), "{}");
  // The located name can be passed back in and read again: "splash" is 6 bytes.
  EXPECT_EQ(files.readBytes(files.fullPath("splash.png")).size(), 6u);
  EXPECT_TRUE(files.exists("game9_1/B/b.png"));
  EXPECT_FALSE(files.exists("game9_1/B"));
  EXPECT_EQ(files.listFiles("game9_1/", true),
            (std::vector<std::string>{"game9_1/A/a.png", "game9_1/A/data.json",
                                      "game9_1/B/b.png"}))
      << "in name order";
  // Asked without the trailing slash, which must therefore be added before the reader is called,
  // or this list would be empty.
  EXPECT_EQ(files.listFiles("game9_1/A", false),
            (std::vector<std::string>{"game9_1/A/a.png", "game9_1/A/data.json"}));
  // The writable folder stays a real folder.
  EXPECT_TRUE(files.exists(stored));
  EXPECT_EQ(files.readText(stored), "downloaded");
  EXPECT_EQ(files.listFiles(dir + "/data/", false), (std::vector<std::string>{stored}));
  // No absolute path may have reached the reader, not even for the stored picture read above.
  for (const std::string& name : assets->asked) EXPECT_NE(name[0], '/') << name;

  // The reader's failures are logged once, as a folder's are; its limits are the callers'.
  LogCapture log;
  EXPECT_EQ(files.readText("nope.json"), "");
  EXPECT_EQ(files.readText("nope.json"), "");
  EXPECT_EQ(log.count({"nope.json", "not packaged"}), 1u);
  std::string out, why;
  // The file holds 100 bytes, so a limit of 99 refuses it and 100 lets it through; the reader's
  // own reason reaches the caller unchanged.
  EXPECT_EQ(files.read("big.json", 99, out, &why), ReadStatus::Failed);
  EXPECT_EQ(why, "file 'big.json' refused: too large");
  EXPECT_EQ(files.read("big.json", 100, out, &why), ReadStatus::Ok);

  files.setSearchRoot(dir);  // a folder again
  EXPECT_EQ(files.fullPath("splash.png"), dir + "/splash.png");
}

}  // namespace
}  // namespace engine

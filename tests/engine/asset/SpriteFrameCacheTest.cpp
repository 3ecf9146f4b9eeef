/*
 * Runs the shared sprite frame cache against small fixture sheets and checks which frames come
 * out, what gets logged and what removal leaves behind. A test adds a sheet by file name, looks
 * frames up by name and compares their geometry, while a log capture counts the lines that name a
 * failure. The frame cache, the texture cache and the autorelease pool are singletons, so the
 * fixture empties them after each test. Parsing is also checked apart from the cache, on XML held
 * in the test.
 */
#include "engine/asset/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

class SpriteFrameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::getInstance().setSearchRoot(std::string(HANGUL_SOURCE_DIR) +
                                           "/tests/fixtures/asset");
  }
  void TearDown() override {
    SpriteFrameCache::getInstance().removeAll();
    TextureCache::getInstance().removeAll();
    AutoreleasePool::getInstance().drain();  // what a frame would have freed
  }
  SpriteFrameCache& cache = SpriteFrameCache::getInstance();
};

struct FrameCase {
  const char* plist;
  const char* name;
  Rect rect;
  bool rotated;
  Vec2 offset;
  Size originalSize;
  Vec2 trimOrigin;
};

TEST_F(SpriteFrameCacheTest, ReadsRectOffsetRotationAndSourceSizeInEveryFormat) {
  // The numbers of a trimmed frame depend on each other. For a.png the 10 x 8 rect sits at (3, 1)
  // in a 14 x 12 picture, so its centre is (8, 5) against the picture's (7, 6), which gives the
  // offset (1, -1). b.png is untrimmed, so its offset and trim origin are zero.
  const FrameCase cases[] = {
      {"sheet_format1.plist", "a.png", {0, 0, 10, 8}, false, {1, -1}, {14, 12}, {3, 1}},
      {"sheet_format2.plist", "a.png", {0, 0, 10, 8}, false, {1, -1}, {14, 12}, {3, 1}},
      {"sheet_format2.plist", "b.png", {16, 2, 12, 6}, true, {0, 0}, {12, 6}, {0, 0}},
      {"sheet_format3.plist", "a.png", {0, 0, 10, 8}, false, {1, -1}, {14, 12}, {3, 1}},
      {"sheet_format3.plist", "a_alias.png", {0, 0, 10, 8}, false, {1, -1}, {14, 12}, {3, 1}},
      {"sheet_format3.plist", "b.png", {16, 2, 12, 6}, true, {0, 0}, {12, 6}, {0, 0}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(std::string(c.plist) + " " + c.name);
    // The sheets share frame names, so without this a frame from an earlier row could answer for
    // the current one. The last rows leave sheet_format3.plist loaded for the alias checks after
    // the loop.
    cache.removeAll();
    ASSERT_TRUE(cache.addSheet(c.plist));
    SpriteFrame* frame = cache.get(c.name);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->rect(), c.rect);
    EXPECT_EQ(frame->rotated(), c.rotated);
    EXPECT_EQ(frame->offset(), c.offset);
    EXPECT_EQ(frame->originalSize(), c.originalSize);
    EXPECT_EQ(frame->trimOrigin(), c.trimOrigin);
    EXPECT_EQ(frame->texture(), TextureCache::getInstance().find("sheet.png"));
  }
  // An alias is the same frame, and the frame keeps its first name for the tree dump.
  EXPECT_EQ(cache.get("a_alias.png"), cache.get("a.png"));
  EXPECT_EQ(cache.get("a_alias.png")->name(), "a.png");
}

TEST_F(SpriteFrameCacheTest, BadEntriesAreSkippedWithALogLineAndTheRestLoads) {
  LogCapture log;
  // Bad entries do not fail the sheet: the call still returns true.
  ASSERT_TRUE(cache.addSheet("sheet_format2.plist"));
  EXPECT_TRUE(cache.has("a.png"));
  EXPECT_TRUE(cache.has("b.png"));
  EXPECT_FALSE(cache.has("bad.png"));
  EXPECT_FALSE(cache.has("far.png"));
  EXPECT_EQ(log.count({"sheet_format2.plist", "bad.png", "frame"}), 1u);
  EXPECT_EQ(log.count({"sheet_format2.plist", "far.png", "outside"}), 1u);

  EXPECT_EQ(cache.get("nothing.png"), nullptr);
  EXPECT_EQ(log.count({"nothing.png"}), 1u);
}

TEST_F(SpriteFrameCacheTest, MissingOrBrokenSheetsGiveFalseAndALogLine) {
  struct Case {
    const char* xml;  // null: the file does not exist
    const char* expect;
  } cases[] = {
      {nullptr, "not found"},
      {"<plist><dict><key>frames</key>", "not valid XML"},
      {"<plist><dict><key>frames</key><string/></dict></plist>", "no 'frames'"},
      {"<plist><dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key>"
       "<integer>7</integer></dict></dict></plist>",
       "unsupported format 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    LogCapture log;
    // Only the null row goes through the file system; for the others "x.plist" is just the name
    // handed to the parser.
    const SpriteFrameCache::Sheet sheet = c.xml ? SpriteFrameCache::parseSheet(c.xml, "x.plist")
                                                : SpriteFrameCache::readSheet("missing.plist");
    EXPECT_FALSE(sheet.ok);
    EXPECT_TRUE(sheet.entries.empty());
    EXPECT_EQ(log.count({c.expect}), 1u);
  }
  LogCapture log;
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(cache.addSheet("sheet_format1.plist", "no_such_texture.png"));
    EXPECT_FALSE(cache.addSheet("missing.plist"));
  }
  EXPECT_EQ(log.count({"no_such_texture.png"}), 1u) << "once, however often it is asked for";
  // The null row of the table already had missing.plist logged, so the one line captured here is
  // the texture's.
  EXPECT_EQ(log.lines().size(), 1u) << "missing.plist was named above";
  EXPECT_EQ(cache.size(), 0u);
}

TEST_F(SpriteFrameCacheTest, RemovingASheetRemovesOnlyItsFramesAndReloadingKeepsTheObjects) {
  ASSERT_TRUE(cache.addSheet("sheet_format3.plist"));
  SpriteFrame* kept = cache.get("b.png");
  // The frame is added again after its sheet is removed, so the test needs its own reference to
  // it.
  RefPtr<SpriteFrame> hold(kept);
  cache.add("own.png", SpriteFrame::create(kept->texture(), Rect(0, 0, 2, 2)));

  ASSERT_TRUE(cache.addSheet("sheet_format3.plist"));
  EXPECT_EQ(cache.get("b.png"), kept);

  cache.removeSheet("sheet_format3.plist");
  EXPECT_FALSE(cache.has("a.png"));
  EXPECT_FALSE(cache.has("a_alias.png"));
  EXPECT_FALSE(cache.has("b.png"));
  EXPECT_TRUE(cache.has("own.png"));
  EXPECT_EQ(cache.get("own.png")->name(), "own.png");

  // A sheet never added is read to learn its names.
  cache.add("a.png", kept);
  // Removal goes by name alone: the frame under "a.png" was put there by hand and is really the
  // one from b.png, yet it goes because sheet_format1.plist lists that name.
  cache.removeSheet("sheet_format1.plist");
  EXPECT_FALSE(cache.has("a.png"));
}

}  // namespace
}  // namespace engine

// The readers of outside data against their caps: what is over is refused with a line that
// names the file, what is just within still reads, and a skeleton of many bones reads whole.

#include "engine/base/ReadLimits.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/xml/Xml.h"
#include "tests/LogCapture.h"

namespace {

using namespace engine;

// Writes all the openings and then all the closings, so the deepest point is exactly `depth`
// levels.
std::string nested(int depth, const char* open, const char* close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// A skeleton of `bones` bones, each the child of the one before, with `slots` slots and
// `animations` empty animations.
std::string skeleton(size_t bones, size_t slots = 0, size_t animations = 0) {
  // The first bone is written outside the loop because it has no parent, so even a count of 0
  // gives one bone. The other bones can start with a comma for the same reason, while slots and
  // animations must leave it out for their first entry.
  std::string text = R"({"bones":[{"name":"b0"})";
  for (size_t i = 1; i < bones; ++i) {
    text += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) +
            R"(","x":1})";
  }
  text += R"(],"slots":[)";
  for (size_t i = 0; i < slots; ++i) {
    text += (i ? "," : "") + std::string(R"({"name":"s)") + std::to_string(i) + R"(","bone":"b0"})";
  }
  text += R"(],"animations":{)";
  for (size_t i = 0; i < animations; ++i) {
    text += (i ? "," : "") + std::string(R"("a)") + std::to_string(i) + R"(":{})";
  }
  return text + "}}";
}

// Returns the error text, or an empty string when the read succeeds, so one comparison checks
// both. `bones` is written only on success. No atlas is needed because these skeletons have no
// skins.
std::string readSkeleton(const std::string& text, size_t* bones = nullptr) {
  std::string error;
  auto data = skeleton::SkeletonJson::read(text, nullptr, 1, "big.json", error);
  if (data && bones) *bones = data->bones.size();
  return data ? "" : error;
}

TEST(ReadLimits, JsonNestingCountsBracketsOutsideStrings) {
  // In the fourth text the outer object, the array under `a`, the object in it and the array under
  // `b` make 4; the object under `c` reaches only 2. The fifth holds brackets and an escaped quote
  // inside strings, which must not count. In the last, surplus closings must not push the count
  // below zero, or the final opening would not reach 1.
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"1", 0},
      {"[]", 1},
      {R"({"a":[{"b":[]}],"c":{}})", 4},
      {R"(["[[[", "\"[[", {}])", 2},
      {"]]]][", 1},  // not JSON; the parser says so
  };
  for (const auto& [text, depth] : cases) EXPECT_EQ(limits::jsonNesting(text), depth) << text;
}

TEST(ReadLimits, SkeletonsAreRefusedPastEachCapAndReadJustWithin) {
  // The brackets sit inside an object, an array and another object, so the text is 64 + 3 = 67
  // levels deep.
  const std::string deep =
      R"({"bones":[{"name":"b0","x":)" + nested(limits::kNesting, "[", "]") + "}]}";
  const std::pair<std::string, std::string> over[] = {
      {skeleton(limits::kSkeletonBones + 1), "bones: 65537, more than the limit of 65536"},
      {skeleton(1, limits::kSkeletonSlots + 1), "slots: 65537, more than the limit of 65536"},
      {skeleton(1, 0, limits::kSkeletonAnimations + 1), "animations: 4097, more than the limit"},
      {deep, "top level: nested deeper than 64"},
  };
  // `rfind(error, 0)` looks only at position 0, so it tests that the message starts with the
  // expected text and leaves its ending open.
  for (const auto& [text, error] : over) EXPECT_EQ(readSkeleton(text).rfind(error, 0), 0u);
  size_t bones = 0;
  // Exactly at the cap must still read; the count shows that no bone was dropped to fit.
  EXPECT_EQ(readSkeleton(skeleton(limits::kSkeletonBones), &bones), "");
  EXPECT_EQ(bones, limits::kSkeletonBones);
  EXPECT_EQ(readSkeleton(skeleton(1, limits::kSkeletonSlots, limits::kSkeletonAnimations)), "");
}

// Every bone and slot is found by name in constant time: 50,000 bones once took seconds.
TEST(ReadLimits, ASkeletonOfFiftyThousandBonesReadsWithEveryParent) {
  std::string error;
  auto data = skeleton::SkeletonJson::read(skeleton(50000, 2), nullptr, 1, "big.json", error);
  ASSERT_TRUE(data) << error;
  ASSERT_EQ(data->bones.size(), 50000u);
  // An assertion rather than an expectation, so a broken index stops at the first wrong parent
  // instead of printing thousands of failures.
  for (size_t i = 1; i < data->bones.size(); ++i) {
    ASSERT_EQ(data->bones[i].parent, static_cast<int>(i) - 1) << i;
  }
  EXPECT_EQ(data->slots[1].bone, 0);
  // A duplicate is still found by the index.
  EXPECT_EQ(readSkeleton(R"({"bones":[{"name":"a"},{"name":"a"}]})"),
            "bones[1].name: duplicate bone 'a'");
  EXPECT_EQ(readSkeleton(R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a"},)"
                         R"({"name":"s","bone":"a"}]})"),
            "slots[1].name: duplicate slot 's'");
}

TEST(ReadLimits, AtlasesAndSheetsAreRefusedPastTheirCaps) {
  // Both loops run up to and including the cap, which makes one entry too many: 65 pages and 65537
  // regions. The blank line after each page name ends that page, so the next name is read as a
  // page and not as a region.
  std::string pages, regions = "page.png\nsize: 8, 8\n";
  for (size_t i = 0; i <= limits::kAtlasPages; ++i) pages += "p" + std::to_string(i) + ".png\n\n";
  for (size_t i = 0; i <= limits::kAtlasRegions; ++i) {
    regions += "r" + std::to_string(i) + "\n  xy: 0, 0\n  size: 1, 1\n";
  }
  std::string error;
  EXPECT_FALSE(skeleton::Atlas::parse(pages, error));
  EXPECT_NE(error.find("pages: 65, more than the limit of 64"), std::string::npos) << error;
  EXPECT_FALSE(skeleton::Atlas::parse(regions, error));
  EXPECT_NE(error.find("regions: 65537, more than the limit of 65536"), std::string::npos);

  std::string frames = "<plist><dict><key>frames</key><dict>";
  for (size_t i = 0; i <= limits::kSheetFrames; ++i) {
    frames += "<key>f" + std::to_string(i) + "</key><dict/>";
  }
  frames +=
      "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
      "</dict></plist>";
  // The sheet parser takes no error string, so its refusal is looked for in the log, which must be
  // captured before the call.
  LogCapture logs;
  EXPECT_FALSE(SpriteFrameCache::parseSheet(frames, "many.plist").ok);
  EXPECT_EQ(logs.count({"many.plist", "frames: 65537, more than the limit of 65536"}), 1u);
}

TEST(ReadLimits, XmlNestedPastTheCapIsAnErrorNotAStackOverflow) {
  // 64 levels parse and 65 do not. A million levels shows that the depth is checked on the way
  // down, before recursion could use up the stack.
  for (int depth : {limits::kNesting, limits::kNesting + 1, 1000000}) {
    XmlElement root;
    std::string error;
    const bool parsed = xmlBackend().parse(nested(depth, "<a>", "</a>"), &root, &error);
    EXPECT_EQ(parsed, depth <= limits::kNesting) << depth;
    if (!parsed) {
      EXPECT_EQ(error, "elements nested deeper than 64");
    }
  }
}

TEST(ReadLimits, ATextFilePastTheCapIsRefusedWithALineNamingIt) {
  // `mkdtemp` writes the final name over the X characters, so this has to be a writable array and
  // not a string literal.
  char pattern[] = "/tmp/hangul_limits_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  LogCapture logs;
  for (size_t size : {limits::kTextFileBytes, limits::kTextFileBytes + 1}) {
    const std::string file = dir + "/" + std::to_string(size) + ".json";
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before it is read back.
    std::ofstream(file) << std::string(size, ' ');
    EXPECT_EQ(FileUtils::getInstance().readText(file).size(),
              size > limits::kTextFileBytes ? 0 : size);
    // The cap belongs to `readText` alone: the same oversized file comes back whole as bytes.
    EXPECT_EQ(FileUtils::getInstance().readBytes(file).size(), size) << "pictures are not text";
  }
  EXPECT_EQ(logs.count({std::to_string(limits::kTextFileBytes + 1) + ".json", "refused"}), 1u);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

// The built asset folder read by the engine's own loaders: every picture decodes (face pictures
// with their trailing offset byte too), every sheet's frames lie inside its page, every skeleton
// loads with its atlas, every sound has a length and every font parses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Image.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/text/Font.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonJson.h"

namespace fs = std::filesystem;

namespace {

// Set at compile time. Pictures and sheets are loaded by names relative to this folder, while the
// skeleton, sound and font tests join it to the name themselves.
const fs::path kAssets = HANGUL_ASSET_DIR;

// Through the engine's file access: the copies the folder keeps once are read by their names.
std::string readAll(const std::string& rel) {
  return engine::FileUtils::getInstance().readText(rel);
}

// Files of the folder with one of the extensions, as names relative to it.
std::vector<std::string> filesWith(std::initializer_list<const char*> exts) {
  std::vector<std::string> out;
  for (const std::string& name : engine::FileUtils::getInstance().listFiles("", true)) {
    for (const char* ext : exts) {
      if (fs::path(name).extension() == ext) out.push_back(name);
    }
  }
  return out;
}

class BuiltAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once and the test body does not run, so filesWith never walks
    // a missing folder, which would throw.
    if (!fs::exists(kAssets / "splash.png")) GTEST_SKIP() << "asset folder not built: " << kAssets;
    engine::FileUtils::getInstance().setSearchRoot(kAssets.string());
  }
};

TEST_F(BuiltAssets, PicturesDecode) {
  auto pictures = filesWith({".png", ".jpg"});
  ASSERT_FALSE(pictures.empty());
  for (const auto& rel : pictures) {
    EXPECT_FALSE(engine::Image::load(rel).empty()) << rel;
  }
  // A face below 5 carries one offset byte after the PNG's end (and decoded above); from 5 none.
  for (int n = 0; n < 10; ++n) {
    const std::string face = readAll("face0_" + std::to_string(n) + ".png");
    const size_t extra = n < 5 ? 1 : 0;
    ASSERT_GT(face.size(), 12 + extra) << n;
    EXPECT_EQ(face.compare(face.size() - 8 - extra, 4, "IEND"), 0) << n;
  }
}

TEST_F(BuiltAssets, SheetFramesLieInsideTheirPage) {
  for (const auto& rel : filesWith({".plist"})) {
    auto sheet = engine::SpriteFrameCache::readSheet(rel);
    ASSERT_TRUE(sheet.ok) << rel;
    ASSERT_FALSE(sheet.entries.empty()) << rel;
    // The page is named relative to its sheet's folder; the joined path stays relative to the
    // search root.
    const fs::path page = fs::path(rel).parent_path() / sheet.textureFile;
    const engine::Image img = engine::Image::load(page.string());
    ASSERT_FALSE(img.empty()) << page;
    for (const auto& e : sheet.entries) {
      // A rotated frame keeps its upright size in rect, so its sides swap on the page: 30x50
      // covers 50x30 there.
      const float w = e.rotated ? e.rect.size.height : e.rect.size.width;
      const float h = e.rotated ? e.rect.size.width : e.rect.size.height;
      EXPECT_TRUE(e.rect.origin.x >= 0 && e.rect.origin.y >= 0 &&
                  e.rect.origin.x + w <= img.width && e.rect.origin.y + h <= img.height)
          << rel << ": " << e.name;
      EXPECT_LE(e.rect.size.width, e.originalSize.width) << rel << ": " << e.name;
    }
  }
}

TEST_F(BuiltAssets, SkeletonsLoadWithTheirAtlas) {
  int count = 0;
  for (const auto& rel : filesWith({".atlas"})) {
    const std::string json = fs::path(rel).replace_extension(".json").string();
    ASSERT_TRUE(engine::FileUtils::getInstance().exists(json)) << rel;
    std::string error;
    auto atlas = engine::skeleton::Atlas::parse(readAll(rel), error);
    ASSERT_TRUE(atlas) << rel << ": " << error;
    auto data = engine::skeleton::SkeletonJson::read(readAll(json), atlas, 1.0f, json, error);
    EXPECT_TRUE(data) << json << ": " << error;
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST_F(BuiltAssets, SoundsHaveALengthAndFontsParse) {
  for (const auto& rel : filesWith({".mp3"})) {
    double seconds = 0;
    std::string error;
    EXPECT_TRUE(engine::decodedDuration(engine::FileUtils::getInstance().fullPath(rel), seconds, error))
        << rel << ": " << error;
    EXPECT_GT(seconds, 0.02) << rel;
    EXPECT_LT(seconds, 120) << rel;
  }
  for (const auto& rel : filesWith({".ttf"})) {
    EXPECT_TRUE(engine::Font::load(engine::FileUtils::getInstance().fullPath(rel), 20)) << rel;
  }
}

}  // namespace

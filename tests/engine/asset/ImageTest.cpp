#include "engine/asset/Image.h"

#include <gtest/gtest.h>

#include "engine/asset/Animation.h"
#include "engine/asset/AnimationCache.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

const std::string kFixtures = std::string(HANGUL_SOURCE_DIR) + "/tests/fixtures/asset";

class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override { FileUtils::getInstance().setSearchRoot(kFixtures); }
  void TearDown() override {
    TextureCache::getInstance().removeAll();
    AutoreleasePool::getInstance().drain();  // what a frame would have freed
  }
};

TEST_F(AssetTest, DecodesPngPremultipliedAndJpegWithTheirSizes) {
  const Image png = Image::load("sheet.png");
  ASSERT_EQ(png.width, 64);
  ASSERT_EQ(png.height, 32);
  const std::vector<uint8_t> halfRed(png.pixels.begin(), png.pixels.begin() + 4);
  EXPECT_EQ(halfRed, (std::vector<uint8_t>{128, 0, 0, 128}));
  const size_t last = png.pixels.size() - 4;
  EXPECT_EQ(png.pixels[last + 1], 0) << "a transparent texel keeps no colour";

  const Image jpeg = Image::load("picture.jpg");
  EXPECT_EQ(jpeg.width, 5);
  EXPECT_EQ(jpeg.height, 3);
  EXPECT_EQ(jpeg.pixels.size(), 5u * 3u * 4u);
  EXPECT_EQ(jpeg.pixels[3], 255);
}

TEST_F(AssetTest, BadPicturesGiveAnEmptyImageAndALogLine) {
  const std::vector<uint8_t> png = FileUtils::getInstance().readBytes("sheet.png");
  const std::vector<uint8_t> jpeg = FileUtils::getInstance().readBytes("picture.jpg");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* expect;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG"},
      {"empty", {}, "not a PNG or JPEG"},
      {"cut png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), "bad PNG"},
      {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 8), "bad PNG"},
      {"cut jpeg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 40), "bad JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    const Image image = Image::decode(c.bytes.data(), c.bytes.size(), c.what);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(log.count({c.what, c.expect}), 1u);
  }
}

TEST_F(AssetTest, TextureCacheLoadsOnceAndDropsWhatItHolds) {
  TextureCache& cache = TextureCache::getInstance();
  Texture* texture = cache.load("sheet.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(cache.load("sheet.png"), texture);
  EXPECT_EQ(cache.load(kFixtures + "/sheet.png"), texture) << "the same file by its full path";
  EXPECT_EQ(texture->contentSize(), Size(64, 32));
  EXPECT_EQ(texture->texelRgba(0, 0), 0x80000080u);
  EXPECT_EQ(texture->texelRgba(64, 0), 0u);

  RefPtr<Texture> user(texture);  // a sprite still showing it
  cache.removeAll();
  EXPECT_EQ(cache.find("sheet.png"), nullptr);
  EXPECT_EQ(user->pixelsWide(), 64);

  LogCapture log;
  EXPECT_EQ(cache.load("missing.png"), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(log.count({"missing.png"}), 1u);
}

TEST_F(AssetTest, AnimationsSkipMissingFramesAndTheCacheReplacesByName) {
  Texture* texture = TextureCache::getInstance().load("sheet.png");
  ASSERT_NE(texture, nullptr);
  SpriteFrame* a = SpriteFrame::create(texture, Rect(0, 0, 4, 4));
  SpriteFrame* b = SpriteFrame::create(texture, Rect(4, 0, 4, 4));
  LogCapture log;
  Animation* animation = Animation::create({a, nullptr, b}, 0.1f);
  EXPECT_EQ(animation->frames().size(), 2u);
  EXPECT_EQ(log.count({"missing frame"}), 1u);
  animation->addFrame(a, 3);
  EXPECT_FLOAT_EQ(animation->duration(), 0.5f);

  AnimationCache& cache = AnimationCache::getInstance();
  cache.add("walk", animation);
  Animation* other = Animation::create({b}, 0.2f);
  cache.add("walk", other);
  EXPECT_EQ(cache.get("walk"), other);
  EXPECT_EQ(cache.get("run"), nullptr);
  EXPECT_EQ(log.count({"run"}), 1u);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace engine

/*
 * Checks the path from picture bytes to cached textures and animations: reading the header,
 * decoding, refusing damaged or oversized input, and the two caches. Broken pictures are made from
 * two good fixtures, either by cutting them short or by rewriting the size in their header. The
 * caches are shared by the whole process, so the fixture empties the texture cache after each
 * test, and the animation test clears its own.
 */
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
    // The cache lets go first, so that draining the pool can drop the last references.
    TextureCache::getInstance().removeAll();
    AutoreleasePool::getInstance().drain();  // what a frame would have freed
  }
};

TEST_F(AssetTest, DecodesPngPremultipliedAndJpegWithTheirSizes) {
  const Image png = Image::load("sheet.png");
  ASSERT_EQ(png.width, 64);
  ASSERT_EQ(png.height, 32);
  const std::vector<uint8_t> halfRed(png.pixels.begin(), png.pixels.begin() + 4);
  // Half-transparent red: 255 x 128 / 255 gives 128 in the red byte, equal to alpha.
  EXPECT_EQ(halfRed, (std::vector<uint8_t>{128, 0, 0, 128}));
  const size_t last = png.pixels.size() - 4;
  EXPECT_EQ(png.pixels[last + 1], 0) << "a transparent texel keeps no colour";

  const Image jpeg = Image::load("picture.jpg");
  EXPECT_EQ(jpeg.width, 5);
  EXPECT_EQ(jpeg.height, 3);
  EXPECT_EQ(jpeg.pixels.size(), 5u * 3u * 4u);
  // JPEG has no alpha, so the fourth byte is filled in as opaque.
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

// The CRC that PNG chunks carry: the register starts as all ones and is inverted at the end.
uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes the low `width` bytes of value, highest first, as PNG and JPEG store numbers: 16384 in 4
// bytes is 00 00 40 00. It overwrites in place, so the bytes must already exist.
void putBe(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
  }
}

// sheet.png with its IHDR claiming another size, the chunk's CRC made to match.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = FileUtils::getInstance().readBytes("sheet.png");
  putBe(png, 16, width, 4);
  putBe(png, 20, height, 4);
  // IHDR's type starts at 12 and its 13 data bytes at 16, so the checksum covers 17 bytes and is
  // stored at 29. It must be computed after both sizes are written; with a stale one the file
  // would count as damaged, not oversized.
  putBe(png, 29, crc32(png.data() + 12, 17), 4);
  return png;
}

// picture.jpg with its start-of-frame claiming another size.
std::vector<uint8_t> jpegClaiming(unsigned width, unsigned height) {
  std::vector<uint8_t> jpeg = FileUtils::getInstance().readBytes("picture.jpg");
  // Starts behind the two-byte start marker. The bound keeps the last byte written, i + 8, inside
  // the file.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
      // After the marker come a 2-byte length and 1 byte of precision, then height before width: a
      // claim of 65535 x 2 is stored as 00 02 ff ff.
      putBe(jpeg, i + 5, height, 2);
      putBe(jpeg, i + 7, width, 2);
      return jpeg;
    }
  }
  ADD_FAILURE() << "picture.jpg has no baseline frame header";
  return jpeg;
}

TEST_F(AssetTest, HeaderGivesFormatAndSizeWithoutDecoding) {
  const std::vector<uint8_t> png = FileUtils::getInstance().readBytes("sheet.png");
  const std::vector<uint8_t> jpeg = FileUtils::getInstance().readBytes("picture.jpg");
  // Start of image, then directly a scan with an empty segment: no frame header can follow, so
  // there is no size to report.
  std::vector<uint8_t> scanFirst = {0xff, 0xd8, 0xff, 0xda, 0x00, 0x02};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int width;  // 0: no header
    int height;
  } cases[] = {
      {"png", png, 64, 32},
      {"jpeg", jpeg, 5, 3},
      {"png claiming 16384", pngClaiming(16384, 16384), 16384, 16384},
      {"jpeg claiming 65535", jpegClaiming(65535, 2), 65535, 2},
      {"png cut inside IHDR", std::vector<uint8_t>(png.begin(), png.begin() + 20), 0, 0},
      {"jpeg cut before its frame", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 6), 0, 0},
      {"jpeg scan before frame", scanFirst, 0, 0},
      {"png of width 0", pngClaiming(0, 5), 0, 0},
      {"text", {'G', 'I', 'F', '8', '9', 'a'}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto header = Image::readHeader(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(header.has_value(), c.width > 0);
    if (!header) continue;
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    EXPECT_EQ(header->format, c.bytes[0] == 0x89 ? ImageFormat::Png : ImageFormat::Jpeg);
  }
}

// A few hundred bytes claiming a huge picture must not make the decoder take its memory.
TEST_F(AssetTest, PicturesClaimingMoreThan4096PixelsASideAreRefusedFromTheHeader) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"png 16384x16384", pngClaiming(16384, 16384)},
      {"png 4097x1", pngClaiming(4097, 1)},
      {"jpeg 16384x16384", jpegClaiming(16384, 16384)},
      {"jpeg 1x4097", jpegClaiming(1, 4097)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    const Image image = Image::decode(c.bytes.data(), c.bytes.size(), c.what);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(log.count({c.what, "unsupported size"}), 1u);
  }
  // At the cap the header is accepted and decoding goes on (and fails on the short data).
  const std::vector<uint8_t> edge = pngClaiming(4096, 1);
  LogCapture log;
  EXPECT_TRUE(Image::decode(edge.data(), edge.size(), "edge").empty());
  EXPECT_EQ(log.count({"edge", "unsupported size"}), 0u);
}

TEST_F(AssetTest, TextureCacheLoadsOnceAndDropsWhatItHolds) {
  TextureCache& cache = TextureCache::getInstance();
  Texture* texture = cache.load("sheet.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(cache.load("sheet.png"), texture);
  // Entries are found by resolved path, so the short and the full name share one texture.
  EXPECT_EQ(cache.load(kFixtures + "/sheet.png"), texture) << "the same file by its full path";
  EXPECT_EQ(texture->contentSize(), Size(64, 32));
  // Packed with red in the top byte and alpha in the lowest: the premultiplied half red 80 00 00
  // 80.
  EXPECT_EQ(texture->texelRgba(0, 0), 0x80000080u);
  // Columns end at 63; a texel outside the picture reads as 0.
  EXPECT_EQ(texture->texelRgba(64, 0), 0u);

  // A counted reference of its own: removeAll() drops the cache's share, and the texture has to
  // live on for this one.
  RefPtr<Texture> user(texture);  // a sprite still showing it
  cache.removeAll();
  EXPECT_EQ(cache.find("sheet.png"), nullptr);
  EXPECT_EQ(user->pixelsWide(), 64);

  LogCapture log;
  EXPECT_EQ(cache.load("missing.png"), nullptr);
  // A failed load leaves no entry behind, so null is not cached as a texture.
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
  // The null frame was dropped, leaving 1 + 1 units; the added frame brings 3 more, and 5 x 0.1 s
  // is 0.5 s.
  EXPECT_FLOAT_EQ(animation->duration(), 0.5f);

  AnimationCache& cache = AnimationCache::getInstance();
  cache.add("walk", animation);
  Animation* other = Animation::create({b}, 0.2f);
  cache.add("walk", other);
  EXPECT_EQ(cache.get("walk"), other);
  EXPECT_EQ(cache.get("run"), nullptr);
  EXPECT_EQ(log.count({"run"}), 1u);
  // TearDown() does not touch this cache, so without this the animation would stay for later
  // tests.
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace engine

/*
 * Holds the libpng/libjpeg codec and the stb codec to the same behaviour: equal pictures from the
 * same bytes, refusal with a reason, and PNG output that reads back unchanged. The codecs are
 * called directly, below Image::load(), so the pixels compared here have not been premultiplied.
 */
#include "engine/asset/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/asset/libpng/LibpngImageCodec.h"
#include "engine/asset/stb/StbImageCodec.h"

namespace engine {
namespace {

// A file that can't be opened gives an empty vector and no error, so callers check the size before
// relying on the bytes.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed decode marks the test as failed but still returns the image, so callers go on and must
// not assume it has pixels.
Image decodeWith(const ImageCodec& codec, const std::vector<uint8_t>& bytes, ImageFormat format) {
  Image image;
  std::string error;
  EXPECT_TRUE(codec.decode(bytes.data(), bytes.size(), format, Image::kMaxSide, &image, &error))
      << codec.name << ": " << error;
  return image;
}

// The web build decodes with stb: its pictures must be the desktop's.
TEST(ImageCodecTest, StbDecodesAsLibpngAndLibjpegDo) {
  const std::string fixtures = std::string(HANGUL_SOURCE_DIR) + "/tests/fixtures/asset/";
  struct Case {
    const char* file;
    ImageFormat format;
    int maxDifference;  // JPEG decoders may round their colour conversion apart
  };
  const Case cases[] = {
      {"sheet.png", ImageFormat::Png, 0},
      {"picture.jpg", ImageFormat::Jpeg, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = readFile(fixtures + c.file);
    ASSERT_FALSE(bytes.empty());
    const Image a = decodeWith(libpngImageCodec(), bytes, c.format);
    const Image b = decodeWith(stbImageCodec(), bytes, c.format);
    // These stop the test on a mismatch, because the loop below indexes b by the size of a.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      const int d = std::abs(int{a.pixels[i]} - int{b.pixels[i]});
      worst = std::max(worst, d);
      sum += d;
    }
    EXPECT_LE(worst, c.maxDifference);
    // The worst byte alone would let a whole picture drift by the full tolerance. The mean catches
    // that: a 5 x 3 picture has 60 bytes, so its differences must add up to less than 60.
    EXPECT_LT(sum / static_cast<double>(a.pixels.size()), 1.0);
  }
}

TEST(ImageCodecTest, BothRefuseDamageAndOversizeWithAReason) {
  const std::vector<uint8_t> png =
      readFile(std::string(HANGUL_SOURCE_DIR) + "/tests/fixtures/asset/sheet.png");
  ASSERT_GT(png.size(), 64u);
  // The signature and IHDR take 33 bytes, so the size is still readable and the decoder fails on
  // the data that follows.
  const std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
  for (const ImageCodec* codec : {&libpngImageCodec(), &stbImageCodec()}) {
    SCOPED_TRACE(codec->name);
    Image image;
    std::string error;
    EXPECT_FALSE(codec->decode(cut.data(), cut.size(), ImageFormat::Png, Image::kMaxSide, &image, &error));
    EXPECT_NE(error.find("bad PNG"), std::string::npos) << error;
    error.clear();
    // The intact file with a limit of 16: its 64 x 32 pixels are refused for size alone.
    EXPECT_FALSE(codec->decode(png.data(), png.size(), ImageFormat::Png, 16, &image, &error));
    EXPECT_NE(error.find("unsupported size"), std::string::npos) << error;
  }
}

// A screenshot written by either codec reads back as the same pixels.
TEST(ImageCodecTest, EncodedPngReadsBackExactly) {
  Image straight{3, 2, {}};
  // Values run from 0 to 253 without wrapping, so the 24 bytes all differ. Alpha goes from 33 to
  // 253, so a codec that multiplied colour by alpha would change the bytes.
  for (int i = 0; i < 3 * 2 * 4; ++i) straight.pixels.push_back(static_cast<uint8_t>(i * 11));
  for (const ImageCodec* codec : {&libpngImageCodec(), &stbImageCodec()}) {
    SCOPED_TRACE(codec->name);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(codec->encodePng(straight, &bytes, &error)) << error;
    // Both outputs are read by libpng, so stb can't hide a writing mistake behind a matching one
    // in its own reader.
    const Image back = decodeWith(libpngImageCodec(), bytes, ImageFormat::Png);
    EXPECT_EQ(back.pixels, straight.pixels);
  }
}

}  // namespace
}  // namespace engine

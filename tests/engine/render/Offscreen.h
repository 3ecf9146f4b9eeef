#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/asset/Texture.h"
#include "engine/base/Ref.h"
#include "engine/setup/OffscreenContext.h"

namespace engine {
namespace offscreen {

struct Rgba {
  int r, g, b, a;
};
constexpr Rgba kRedPx{255, 0, 0, 255}, kGreenPx{0, 255, 0, 255}, kBluePx{0, 0, 255, 255},
    kBlackPx{0, 0, 0, 255}, kWhitePx{255, 255, 255, 255};

// A picture of w x h texels, each coloured by its position (rows from the top).
inline Texture* texture(int w, int h, const std::function<Rgba(int x, int y)>& texel) {
  Image image;
  image.width = w;
  image.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgba c = texel(x, y);
      image.pixels.insert(image.pixels.end(),
                          {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                           static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.a)});
    }
  }
  return Texture::create(std::move(image), "test");
}

// The pixel at design point (x, y), origin bottom-left.
inline Rgba at(const Image& image, int x, int y) {
  const uint8_t* p =
      image.pixels.data() + (static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline void expectPixel(const Image& image, int x, int y, Rgba want, int tolerance = 3) {
  Rgba got = at(image, x, y);
  EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
              std::abs(got.b - want.b) <= tolerance)
      << "at (" << x << ", " << y << "): got " << got.r << "," << got.g << "," << got.b << " want "
      << want.r << "," << want.g << "," << want.b;
}

// One offscreen context for a test suite; its tests skip where none can be had.
class OffscreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context() = OffscreenContext::create(); }
  static void TearDownTestSuite() {
    AutoreleasePool::getInstance().drain();
    context().reset();
  }
  static std::unique_ptr<OffscreenContext>& context() {
    static std::unique_ptr<OffscreenContext> c;
    return c;
  }
  void SetUp() override {
    if (!context()) GTEST_SKIP() << "no offscreen GL context here";
  }
  void TearDown() override { AutoreleasePool::getInstance().drain(); }
  GlRenderer& renderer() { return context()->renderer(); }
};

}  // namespace offscreen
}  // namespace engine

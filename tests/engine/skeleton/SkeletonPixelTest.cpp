#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "SkeletonFixture.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Ref.h"
#include "engine/setup/OffscreenContext.h"
#include "engine/skeleton/SkeletonAnimation.h"

using namespace engine;

// The fixture's body picture is red, its head white; a tint multiplies both.
TEST(SkeletonPixels, TintedSkeletonDrawsTintedWhereItsPicturesAre) {
  auto context = OffscreenContext::create();
  if (!context) GTEST_SKIP() << "no offscreen GL context here";
  FileUtils::getInstance().setSearchRoot(skeleton_test::fixturePath(""));
  RefPtr<SkeletonAnimation> node(SkeletonAnimation::createWithJsonFile("hero.json", "hero.atlas"));
  node->setPosition(512, 300);
  node->setColor(Color3B(128, 255, 64));

  GlRenderer& renderer = context->renderer();
  Image frame;
  DrawList list, previous;
  list.begin(Size(1024, 614));
  node->visit(list, AffineTransform(), true);
  list.end();
  renderer.requestCapture([&](Image image) { frame = std::move(image); });
  renderer.draw(list, previous);
  ASSERT_EQ(frame.width, 1024);

  struct Probe {
    int x, y, r, g, b;
  };
  const Probe probes[] = {
      {512, 310, 128, 0, 0},     // body: red times the tint
      {512, 335, 128, 255, 64},  // head: white times the tint
      {512, 325, 0, 0, 0},       // between them
      {498, 310, 0, 0, 0},       // left of the body
  };
  for (const Probe& p : probes) {
    const uint8_t* px =
        frame.pixels.data() + (static_cast<size_t>(frame.height - 1 - p.y) * frame.width + p.x) * 4;
    EXPECT_NEAR(px[0], p.r, 3) << p.x << ", " << p.y;
    EXPECT_NEAR(px[1], p.g, 3) << p.x << ", " << p.y;
    EXPECT_NEAR(px[2], p.b, 3) << p.x << ", " << p.y;
  }
  // The picture's GL copy must go before its context does.
  node = nullptr;
  AutoreleasePool::getInstance().drain();
  TextureCache::getInstance().remove("hero.png");
}

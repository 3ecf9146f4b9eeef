#include "engine/asset/SpriteFrame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"

namespace engine {
namespace {

// The texel a texture coordinate falls in.
uint32_t texelAt(const Texture& texture, const Vec2& uv) {
  return texture.texelRgba(static_cast<int>(std::floor(uv.x * texture.pixelsWide())),
                           static_cast<int>(std::floor(uv.y * texture.pixelsHigh())));
}

// turned.png holds a 4 x 2 picture (corners red top-left, green top-right, blue bottom-left,
// white bottom-right) turned 90 degrees clockwise as sheet packers store it; sheet.png is
// upright with a half-transparent red texel at its top-left.
TEST(SpriteFrameTest, TextureCoordinatesFindEachCornerOfThePicture) {
  FileUtils::getInstance().setSearchRoot(std::string(HANGUL_SOURCE_DIR) + "/tests/fixtures/asset");
  RefPtr<Texture> turned(TextureCache::getInstance().load("turned.png"));
  RefPtr<Texture> upright(TextureCache::getInstance().load("sheet.png"));
  ASSERT_TRUE(turned && upright);
  struct Case {
    const Texture* texture;
    Rect rect;
    bool rotated;
    Vec2 point;  // texel centre in the picture, y up
    uint32_t rgba;
  } cases[] = {
      {turned.get(), {0, 0, 4, 2}, true, {0.5f, 1.5f}, 0xff0000ffu},
      {turned.get(), {0, 0, 4, 2}, true, {3.5f, 1.5f}, 0x00ff00ffu},
      {turned.get(), {0, 0, 4, 2}, true, {0.5f, 0.5f}, 0x0000ffffu},
      {turned.get(), {0, 0, 4, 2}, true, {3.5f, 0.5f}, 0xffffffffu},
      {upright.get(), {0, 0, 64, 32}, false, {0.5f, 31.5f}, 0x80000080u},
      {upright.get(), {0, 0, 1, 1}, false, {0.5f, 0.5f}, 0x80000080u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
    EXPECT_EQ(texelAt(*c.texture, textureCoordinate(*c.texture, c.rect, c.rotated, c.point)),
              c.rgba);
  }
  TextureCache::getInstance().removeAll();
}

}  // namespace
}  // namespace engine

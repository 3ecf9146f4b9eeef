// Pictures of the writable folder are outside data: the cache decodes them only within the size
// they are drawn at and keeps at most a budget of their pixels, on the worker as here.

#include "engine/asset/TextureCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/asset/ImageCodec.h"
#include "engine/base/Ref.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

class TextureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hangul_textures_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = std::string(pattern) + "/";
    FileUtils::getInstance().setWritablePath(dir);
    cache().removeAll();
    cache().limitDownloads({64, 32, 2 * 32 * 32 * 4});
  }
  void TearDown() override {
    cache().limitDownloads({});
    cache().removeAll();
    AutoreleasePool::getInstance().drain();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  static TextureCache& cache() { return TextureCache::getInstance(); }

  // A PNG of that size in the writable folder; its full path.
  std::string picture(const std::string& name, int width, int height) const {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width * height * 4), 0xff);
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_TRUE(imageCodec().encodePng(image, &png, &error)) << error;
    EXPECT_TRUE(FileUtils::writeFileAtomically(dir + name, png.data(), png.size()));
    return dir + name;
  }

  std::string dir;
};

TEST_F(TextureCacheTest, DownloadedPicturesAreDecodedWithinTheirSizeAndABudget) {
  const std::string wide = picture("wide.png", 65, 10);
  const std::string tall = picture("tall.png", 10, 33);
  const std::string a = picture("a.png", 32, 32);
  const std::string b = picture("b.png", 32, 32);
  const std::string c = picture("c.png", 32, 32);
  LogCapture log;
  EXPECT_EQ(cache().load(wide), nullptr);
  EXPECT_EQ(cache().load(tall), nullptr);
  EXPECT_EQ(log.count({"wide.png", "65x10 is larger than the 64x32 allowed"}), 1u);
  EXPECT_EQ(log.count({"tall.png", "10x33 is larger"}), 1u);

  ASSERT_NE(cache().load(a), nullptr);
  ASSERT_NE(cache().load(b), nullptr);
  EXPECT_EQ(cache().downloadBytes(), 2u * 32 * 32 * 4);
  EXPECT_EQ(cache().load(c), nullptr) << "a third would pass the budget";
  EXPECT_EQ(log.count({"c.png", "refused", "would pass the limit of 8192"}), 1u);
  cache().remove(a);
  EXPECT_NE(cache().load(c), nullptr) << "room again once one is released";

  // The preloading worker keeps the same limits: what it decodes ahead is never more.
  cache().removeAll();
  cache().preload({wide, a, b, c});
  cache().waitForPreloads();
  cache().takePreloaded(1u << 30, nullptr);
  EXPECT_EQ(cache().find(wide), nullptr);
  EXPECT_EQ(cache().downloadBytes(), 2u * 32 * 32 * 4);

  // Without a limit set (an engine test, a tool) nothing is refused.
  cache().limitDownloads({});
  EXPECT_NE(cache().load(wide), nullptr);
}

TEST_F(TextureCacheTest, AReleaseKeepsWhatIsHeldAndWhatAPreloadAwaits) {
  cache().limitDownloads({});
  const std::string shown = picture("shown.png", 4, 4);
  const std::string ended = picture("ended.png", 4, 4);
  const std::string ahead = picture("ahead.png", 4, 4);
  const std::string both = picture("both.png", 4, 4);
  const std::string never = picture("never.png", 4, 4);
  RefPtr<Texture> held(cache().load(shown));
  ASSERT_TRUE(held && cache().load(ended) && cache().load(both));
  // The next step asks for `ahead` (decoded, not yet shown) and for `both`, which the ended one
  // showed too; `never` is asked for and never shown.
  cache().preload({ahead, both, never});
  cache().waitForPreloads();
  cache().takePreloaded(TextureCache::kUploadBytesPerFrame, nullptr);
  ASSERT_TRUE(cache().find(ahead) && cache().find(never));
  AutoreleasePool::getInstance().drain();  // as every frame does: the cache's is the last hold

  EXPECT_EQ(cache().releaseUnused(), 1u);
  EXPECT_FALSE(cache().find(ended));
  EXPECT_TRUE(cache().find(shown) && cache().find(ahead) && cache().find(both));
  // Once the next step has taken them, they go when nothing holds them any more; what was
  // never taken waits through two releases.
  ASSERT_TRUE(cache().load(ahead) && cache().load(both));
  held = nullptr;
  EXPECT_EQ(cache().releaseUnused(), 3u);
  EXPECT_TRUE(cache().find(never));
  EXPECT_EQ(cache().releaseUnused(), 1u);
  EXPECT_EQ(cache().size(), 0u);
}

}  // namespace
}  // namespace engine

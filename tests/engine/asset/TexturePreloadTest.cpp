#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

const std::string kFixtures = std::string(HANGUL_SOURCE_DIR) + "/tests/fixtures/asset";
const std::vector<std::string> kPictures = {"sheet.png", "picture.jpg", "turned.png"};

// Remembers which textures the frames sent ahead to the GPU.
class PreparingRenderer : public NullRenderer {
 public:
  void prepareTexture(Texture& texture) override { prepared.push_back(texture.name()); }
  std::vector<std::string> prepared;
};

class TexturePreloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::getInstance().setSearchRoot(kFixtures);
    cache().removeAll();
  }
  void TearDown() override {
    cache().removeAll();
    AutoreleasePool::getInstance().drain();
  }
  static TextureCache& cache() { return TextureCache::getInstance(); }
};

// Whenever a preloaded picture is asked for (queued, being decoded, decoded, in the cache),
// it is the same picture a plain load gives.
TEST_F(TexturePreloadTest, APreloadedPictureIsTheLoadedOneWhateverTheWorkersPace) {
  std::vector<std::vector<uint8_t>> plain;
  for (const std::string& file : kPictures) plain.push_back(Image::load(file).pixels);
  struct Case {
    const char* when;
    bool wait;
    unsigned frames;
  } cases[] = {{"at once", false, 0}, {"decoded", true, 0}, {"taken by a frame", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    cache().removeAll();
    testing::Harness h;
    cache().preload(kPictures);
    if (c.wait) cache().waitForPreloads();
    h.step(c.frames);
    for (size_t i = 0; i < kPictures.size(); ++i) {
      Texture* texture = cache().load(kPictures[i]);
      ASSERT_NE(texture, nullptr) << kPictures[i];
      EXPECT_EQ(texture->pixels(), plain[i]) << kPictures[i];
      EXPECT_EQ(texture->name(), kPictures[i]);
      EXPECT_EQ(cache().load(kPictures[i]), texture) << "loaded once";
    }
    EXPECT_EQ(cache().preloadsPending(), 0u);
  }
}

// A file that fails is quiet while preloaded and logged, once, by the load that needs it.
TEST_F(TexturePreloadTest, FailuresAreLoggedByTheLoadThatNeedsThem) {
  LogCapture log;
  cache().preload({"missing.png", "sheet_format1.plist"});
  cache().waitForPreloads();
  {
    testing::Harness h;
    h.step(2);
  }
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(cache().find("missing.png"), nullptr);
  EXPECT_EQ(cache().load("missing.png"), nullptr);
  EXPECT_EQ(cache().load("sheet_format1.plist"), nullptr);
  EXPECT_EQ(log.count({"missing.png"}), 1u);
  EXPECT_EQ(log.count({"sheet_format1.plist", "not a PNG or JPEG"}), 1u);
}

// Frames take decoded pictures into the cache in the order asked, sending each to the
// renderer, no more per frame than the budget (but at least one); loaded ones are skipped. The
// first frame takes none: it shows what its scene needs as soon as it can.
TEST_F(TexturePreloadTest, FramesSendPreloadedPicturesToTheRendererUnderABudget) {
  {
    PreparingRenderer renderer;
    testing::Harness h;
    Director::getInstance()->setRenderer(&renderer);
    cache().preload(kPictures);
    cache().load("picture.jpg");
    cache().waitForPreloads();
    h.step();
    EXPECT_TRUE(renderer.prepared.empty()) << "the first frame takes none";
    h.step();
    EXPECT_EQ(renderer.prepared, (std::vector<std::string>{"sheet.png", "turned.png"}))
        << "small pictures go in one frame";
    EXPECT_NE(cache().find("turned.png"), nullptr);
  }

  cache().removeAll();
  std::vector<std::string> sent;
  auto upload = [&](Texture& texture) { sent.push_back(texture.name()); };
  cache().preload(kPictures);
  cache().waitForPreloads();
  cache().takePreloaded(1, upload);
  EXPECT_EQ(sent, (std::vector<std::string>{"sheet.png"}));
  EXPECT_EQ(cache().find("picture.jpg"), nullptr) << "not yet its turn";
  cache().takePreloaded(1, upload);
  cache().takePreloaded(1, upload);
  cache().takePreloaded(1, upload);
  EXPECT_EQ(sent, kPictures);
}

TEST_F(TexturePreloadTest, RemovingDropsWhatIsStillOnItsWay) {
  cache().preload(kPictures);
  cache().remove("sheet.png");
  cache().waitForPreloads();
  cache().takePreloaded(TextureCache::kUploadBytesPerFrame, nullptr);
  EXPECT_EQ(cache().find("sheet.png"), nullptr);
  EXPECT_NE(cache().find("turned.png"), nullptr);

  cache().preload({"sheet.png"});
  cache().removeAll();
  cache().waitForPreloads();
  cache().takePreloaded(TextureCache::kUploadBytesPerFrame, nullptr);
  EXPECT_EQ(cache().size(), 0u);
  EXPECT_EQ(cache().preloadsPending(), 0u);
}

}  // namespace
}  // namespace engine

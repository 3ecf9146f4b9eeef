// Each scene has the next one's pictures decoded and in the texture cache before the next one
// is built (none of them loads those itself): the splash the consent's and the home screen's,
// the home screen the course opening's, the opening its first step's, each step the next one's.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "../support/ServerTestSupport.h"
#include "Classes/app/LogoScene.h"
#include "Classes/course/GameKorean.h"
#include "Classes/menu/MainScene.h"
#include "engine/asset/TextureCache.h"
#include "engine/testing/Harness.h"

namespace {

TEST(ScenePreload, EachSceneHasTheNextOnesPicturesReady) {
  struct Case {
    const char* what;
    std::function<engine::Scene*()> scene;
    std::function<void(engine::testing::Harness&)> play;
    std::vector<std::string> ready;
  } cases[] = {
      {"splash, consent not given yet",
       LogoScene::createScene,
       nullptr,
       {"common/img/popup/privacy/background.jpg", "common/img/popup/privacy/check.png",
        "back_jungle.jpg", "jungle.png", "img_icon.png", "image/main/button_setup.png",
        "common/img/popup/option/popup_back_4.png"}},
      {"home screen", MainScene::createScene, nullptr, {"game9_1/op.jpg"}},
      {"course opening", GameKorean::createScene, nullptr, {"game9_1/01/bg.jpg"}},
      {"first step",
       GameKorean::createScene,
       [](engine::testing::Harness& h) {
         h.advance(1.05);
         h.tap(512, 307);  // the opening's start picture
         h.advance(1.2);
       },
       {"game9_1/A/1_back.jpg", "game9_1/A/data_item.png"}},
  };
  engine::TextureCache& cache = engine::TextureCache::getInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cache.removeAll();
    gametest::GameState g;
    gametest::TestServer server;
    gametest::selectCourse();
    engine::testing::Harness h;
    h.run(c.scene());
    if (c.play) c.play(h);
    cache.waitForPreloads();
    h.step(30);  // uploads go a few per frame
    for (const std::string& file : c.ready) EXPECT_NE(cache.find(file), nullptr) << file;
  }
  cache.removeAll();
}

}  // namespace

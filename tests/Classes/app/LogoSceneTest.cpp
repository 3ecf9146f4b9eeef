// The splash timeline: cover, jingle at 1.5 s, hand-over at 4.0 s.

#include "Classes/app/LogoScene.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

// Names the shown scene by the type of its first child. Without a scene or a child the result is
// empty, so a comparison fails instead of crashing.
std::string shownLayer(engine::testing::Harness& h) {
  engine::Scene* s = h.shownScene();
  return s && s->getChildrenCount() ? s->getChildren().at(0)->getTypeName() : "";
}

// The checks fall at 0, 0.75, 1.5, 2.5 and 3.9 s. The cover clears over the first 1.5 s, stays
// clear until 2.5 s and closes towards 4.0 s: at 3.9 s it has done 1.4 of 1.5 s, and 255 * 1.4 /
// 1.5 = 238 is above the 230 asked for.
TEST(LogoScene, SplashAndCover) {
  GameState g;
  engine::testing::Harness h;
  h.run(LogoScene::createScene());
  auto sprites = h.findAll<engine::Sprite>();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0]->getResourceName(), "splash.png");
  EXPECT_EQ(h.worldPosition(sprites[0]), engine::Vec2(0, 0));
  EXPECT_EQ(sprites[0]->getAnchorPoint(), engine::Vec2(0, 0));
  EXPECT_EQ(sprites[0]->getContentSize(), engine::Size(1024, 614));
  auto covers = h.findAll<engine::LayerColor>();
  ASSERT_EQ(covers.size(), 1u);
  engine::LayerColor* cover = covers[0];
  EXPECT_EQ(cover->getLocalZOrder(), 1001);
  EXPECT_EQ(cover->getContentSize(), engine::Size(1024, 614));
  EXPECT_EQ(cover->getColor(), engine::Color3B(0, 0, 0));
  // The bound leaves room for a fade that has already moved in the first frame.
  EXPECT_GT(cover->getOpacity(), 250);
  h.advance(0.75);
  EXPECT_NEAR(cover->getOpacity(), 128, 3);  // halfway through the fade out
  h.advance(0.75);
  EXPECT_EQ(cover->getOpacity(), 0);
  h.advance(1.0);
  EXPECT_LT(cover->getOpacity(), 5);  // clear for a second
  h.advance(1.4);
  EXPECT_GT(cover->getOpacity(), 230);
  EXPECT_EQ(shownLayer(h), "LogoScene");
}

TEST(LogoScene, JingleAndNextScene) {
  struct Case {
    int language;  // stored "is_korean"; -2: absent
    int soundOn;   // stored "isBackSound"; -1: absent
    int privacy;   // stored "isCheckPrivacy"; -1: absent
    const char* jingle;
    const char* next;
  };
  // An absent sound flag counts as on, an absent consent as not given. A null jingle means that no
  // sound at all may play, in either language.
  const Case cases[] = {
      {1, -1, -1, "mobix.mp3", "PrivacyPopupScene"},
      {0, 1, 0, "mobix_en.mp3", "PrivacyPopupScene"},
      {2, -1, 1, "mobix_en.mp3", "MainScene"},
      {-2, -1, 1, "mobix_en.mp3", "MainScene"},  // read with -1 here
      {1, 0, 1, nullptr, "MainScene"},
      {0, 0, -1, nullptr, "PrivacyPopupScene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.soundOn << " " << c.privacy);
    GameState g;
    if (c.language != -2) g.store().setInt("is_korean", c.language);
    if (c.soundOn != -1) g.store().setBool("isBackSound", c.soundOn == 1);
    if (c.privacy != -1) g.store().setBool("isCheckPrivacy", c.privacy == 1);
    engine::testing::Harness h;
    std::vector<std::pair<double, std::string>> scenes;
    // Added before h.run, so the splash is entry 0 of scenes and its successor entry 1.
    const auto listener = engine::Director::getInstance()->addSceneListener([&](engine::Scene* s) {
      scenes.push_back({h.time(), s->getChildren().at(0)->getTypeName()});
    });
    h.run(LogoScene::createScene());
    // A later change of language does not reach the jingle.
    g.store().setInt("is_korean", c.language == 1 ? 0 : 1);
    // At 60 frames a second, 89 steps end just short of 1.5 s and the 90th reaches it. The 149
    // after that make 239, one frame before 4.0 s, and the last step is frame 240.
    h.step(89);
    EXPECT_TRUE(g.sounds.empty());
    h.step(1);
    if (c.jingle) {
      ASSERT_EQ(g.sounds.size(), 1u);
      EXPECT_EQ(g.sounds[0], std::string("audio play ") + c.jingle);
      EXPECT_NEAR(g.soundTimes[0], 1.5, 1e-6);
    } else {
      EXPECT_TRUE(g.sounds.empty());
    }
    h.step(149);
    EXPECT_EQ(shownLayer(h), "LogoScene");
    EXPECT_EQ(h.findAll<engine::LayerColor>().size(), 1u);
    h.step(1);
    EXPECT_EQ(shownLayer(h), c.next);
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].second, c.next);
    EXPECT_NEAR(scenes[1].first, 4.0, 1e-6);
    // The director outlives this turn of the loop, while the listener refers to the turn's own
    // scenes and h, so it has to go before they do.
    engine::Director::getInstance()->removeSceneListener(listener);
  }
}

TEST(LogoScene, CoverGoesInTheFrameTheNextSceneComes) {
  GameState g;
  engine::testing::Harness h;
  h.run(LogoScene::createScene());
  // Only compared, never followed, because the scene may be gone after the hand-over.
  engine::Scene* splash = h.shownScene();
  // Holding a reference keeps the cover alive after its scene lets go of it, so getParent can
  // still be asked. The loop stops at whichever change comes first, and the checks after it then
  // require both in that same frame.
  engine::RefPtr<engine::LayerColor> cover(h.findAll<engine::LayerColor>().at(0));
  while (cover->getParent() && h.shownScene() == splash) h.step();
  EXPECT_EQ(cover->getParent(), nullptr);
  EXPECT_NE(h.shownScene(), splash);
  EXPECT_NEAR(h.time(), 4.0, 1e-6);
}

}  // namespace

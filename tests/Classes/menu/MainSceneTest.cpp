// The home screen as it is built: content selectors, string tables, sheets, the loading
// animation, the music, the background with its skeleton, the start button, the title sound,
// the header with the server's pictures and flags, and the loading overlay.

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "../../DiskFaults.h"
#include "Classes/app/AppDelegate.h"
#include "MenuTestSupport.h"
#include "engine/asset/AnimationCache.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"

namespace {

using engine::Vec2;
using gametest::answerText;

// Builds the home screen in a test harness and checks what stands on it: nodes, positions, sounds,
// flags and the last report sent to the server. The fixture joins gtest's per-test setup with
// MenuFixture, so each test gets its own game state, harness and server, preset to Korean and a
// normal answer. Tests that look at the screen before the answer run createScene() themselves; the
// header test uses start(), which steps until the answer and first pictures are in. Table-driven
// tests rebuild the screen on one fixture, so whatever a pass changes stays for the next unless it
// is reset.
class MainSceneTest : public ::testing::Test, public gametest::MenuFixture {};

TEST_F(MainSceneTest, BuildsTheScreen) {
  g.store().setInt("is_korean", 1);
  h.run(MainScene::createScene());
  MainScene* menu = scene();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(mainScene, menu);
  const Util* util = Util::getInstance();
  EXPECT_EQ(util->_themeNo, 15);
  EXPECT_EQ(util->_menuBackground, "back_jungle.jpg");
  EXPECT_EQ(util->_titleSound, "game9_1/title.mp3");
  EXPECT_EQ(util->_menuKind, 88);
  EXPECT_EQ(util->_gameSubject, 9);
  EXPECT_EQ(util->_courseIndex, 1);
  EXPECT_EQ(util->_faceSetIndex, 0);

  EXPECT_EQ(menu->strings().at("finish"), "이제 그만 놀까요?");
  // The same menu object is asked again after the switch, so strings() has to follow the stored
  // language at the call, not the one the screen was built with.
  g.store().setInt("is_korean", 0);
  EXPECT_EQ(menu->strings().at("yes"), "Yes");

  for (const char* frame : {"load_1.png", "start_bar2.png"}) {
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance().has(frame)) << frame;
  }
  engine::Animation* loading = engine::AnimationCache::getInstance().get("load_anim");
  ASSERT_NE(loading, nullptr);
  // Four frames at 0.2 s each make one pass of 0.8 s.
  EXPECT_EQ(loading->frames().size(), 4u);
  EXPECT_FLOAT_EQ(loading->delayPerUnit(), 0.2f);
  EXPECT_EQ(loading->frames()[1].frame, loading->frames()[3].frame);  // 1 2 3 2

  engine::Node* bg = h.find("bg");
  ASSERT_NE(bg, nullptr);
  // With its anchor and world position both at (0, 0), bg starts at the screen's lower left
  // corner, and its child skeleton's position counts from there.
  EXPECT_EQ(bg->getAnchorPoint(), Vec2(0, 0));
  EXPECT_EQ(h.worldPosition(bg), Vec2(0, 0));
  auto skeletons = h.findAll<engine::SkeletonAnimation>();
  ASSERT_EQ(skeletons.size(), 1u);
  EXPECT_EQ(skeletons[0]->getParent(), bg);
  EXPECT_TRUE(skeletons[0]->hasSkeleton());
  EXPECT_EQ(skeletons[0]->getPosition(), Vec2(516, 315));
  EXPECT_EQ(skeletons[0]->getTrackAnimationNames(), (std::map<int, std::string>{{1, "1"}}));
  // startButton() searches the header menu for the child with z-order 10, so this also shows that
  // the button lives in that menu.
  ASSERT_NE(startButton(), nullptr);
  EXPECT_EQ(headerMenu()->getLocalZOrder(), 3);
  EXPECT_EQ(startButton()->getPosition(), Vec2(511, 91));

  // A new screen replaces the global; the old one going clears nothing that is not its own,
  // and the last one going clears it.
  h.run(MainScene::createScene());
  // From here on the screen is looked up afresh through scene(), because the menu pointer belongs
  // to the replaced screen.
  h.step();
  EXPECT_EQ(mainScene, scene());
  h.run(engine::Scene::create());
  h.step();
  EXPECT_EQ(mainScene, nullptr);
}

// The stored language picks the title file, while isBackSound set to false drops only the title
// and leaves back.mp3 playing.
TEST_F(MainSceneTest, MusicAlwaysTitleSoundByLanguageAndSoundFlag) {
  struct Case {
    int language;
    bool soundOn;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {1, true, {"audio play back.mp3", "audio play game9_1/title.mp3"}},
      {0, true, {"audio play back.mp3", "audio play game9_1/title_en.mp3"}},
      {1, false, {"audio play back.mp3"}},
  };
  for (const Case& c : cases) {
    g.store().setInt("is_korean", c.language);
    g.store().setBool("isBackSound", c.soundOn);
    // The player outlives a screen, so each pass drops it to start without the previous one's
    // state. The pointer must be nulled too, or the next build would find a deleted object.
    delete Util::s_player;
    Util::s_player = nullptr;
    g.sounds.clear();
    // Run directly instead of through start(), which clears g.sounds at its end and would leave
    // nothing to compare.
    h.run(MainScene::createScene());
    h.step();
    EXPECT_EQ(g.sounds, c.sounds) << c.language << c.soundOn;
  }
  // The sound log holds only names, so the English title's file is checked separately.
  EXPECT_TRUE(engine::FileUtils::getInstance().exists("game9_1/title_en.mp3"));
}

// start() would wait until the overlay is gone, so the screen is only built and stepped once here.
TEST_F(MainSceneTest, LoadingOverlaySwallowsTouchesUntilTheAnswer) {
  h.run(MainScene::createScene());
  h.step();
  engine::Node* overlay = popup(MainScene::kLoadingTag);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->getLocalZOrder(), 185);
  EXPECT_EQ(overlay->getContentSize(), engine::Size(1024, 614));
  int menus = 0;
  bool spinning = false;
  for (engine::Node* child : overlay->getChildren()) {
    if (dynamic_cast<engine::Menu*>(child)) ++menus;
    if (dynamic_cast<engine::Sprite*>(child)) {
      // (512, 307) is the middle of the 1024 x 614 overlay, and the one running action is the
      // spin.
      spinning = child->getPosition() == Vec2(512, 307) && child->getNumberOfRunningActions() == 1;
    }
  }
  EXPECT_EQ(menus, 8);
  EXPECT_TRUE(spinning);
  h.tap(511, 91);  // the start button below
  EXPECT_TRUE(startButton()->isVisible());
  ASSERT_TRUE(gametest::TestServer::stepUntil(h, [this] { return !popup(2); }));
}

// The badge follows the home button and not the video one: with youtube 0 and homeApps 1 it still
// shows. Scales are checked on hidden buttons as well.
TEST_F(MainSceneTest, HeaderFlagsAndPictureScales) {
  struct Case {
    int youtube, homeApps;
    std::string homeIcon;
    bool badge;
    float homeScale, youtubeScale;
    bool storable = true;  // false: the data folder takes no file
  };
  const Case cases[] = {
      // Nothing to show on the buttons: the badge goes with them.
      {1, 1, "/icon/home_apps.png", false, 1, 1, false},
      {1, 1, "/icon/home_apps.png", true, 1.12f, 1.12f},      // 100 wide
      {0, 1, "/icon/home_apps_wide.png", true, 0.5f, 1.12f},  // 210 wide
      {0, 0, "/icon/home_apps.png", false, 1.12f, 1.12f},
  };
  for (const Case& c : cases) {
    // Reads as youtube then homeApps, so 1 and 0 would give 10; the first two cases both give 11.
    SCOPED_TRACE(c.youtube * 10 + c.homeApps);
    server.answer(answerText(1, 1, c.youtube, c.homeApps, c.homeIcon));
    // Held by pointer because only some cases need it; it lives to the end of the pass, so the
    // fault covers all of start() and is lifted before the next case.
    std::unique_ptr<diskfaults::ScopedWriteFault> readOnly;
    if (!c.storable) {
      readOnly = std::make_unique<diskfaults::ScopedWriteFault>(diskfaults::Step::Open, EROFS);
    }
    start();
    engine::Node* home = header(MainScene::kHomeAppsButton);
    engine::Node* video = header(MainScene::kYoutubeButton);
    engine::Node* settings = header(MainScene::kSettingsButton);
    ASSERT_TRUE(home && video && settings);
    EXPECT_EQ(home->isVisible(), c.homeApps != 0);
    EXPECT_EQ(video->isVisible(), c.youtube != 0);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_NEAR(home->getScaleX(), c.homeScale, 1e-5);
    EXPECT_NEAR(video->getScaleX(), c.youtubeScale, 1e-5);
    EXPECT_EQ(settings->getScaleX(), 1);
    EXPECT_EQ(home->getPosition(), Vec2(102, 595));
    EXPECT_EQ(video->getPosition(), Vec2(216, 595));
    EXPECT_EQ(settings->getPosition(), Vec2(967, 605));
    // Anchored at the middle of its top edge, the button keeps that edge at y 595 whatever its
    // picture's scale.
    EXPECT_EQ(home->getAnchorPoint(), Vec2(0.5f, 1));
    engine::Node* badge = nullptr;
    // The badge is a direct child of the scene, not of the header menu, and is recognised by its
    // picture's name.
    for (engine::Node* child : scene()->getChildren()) {
      auto* s = dynamic_cast<engine::Sprite*>(child);
      if (s && s->getResourceName().find("button_ad.png") != std::string::npos) badge = s;
    }
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->isVisible(), c.badge);
    EXPECT_EQ(badge->getPosition(), Vec2(145, 545));
    EXPECT_EQ(badge->getLocalZOrder(), 2);
  }
  const std::vector<std::string> reports = server.reports();
  ASSERT_FALSE(reports.empty());
  // package comes from the fixture's packageId and popup_package from more_info in the server's
  // answer.
  EXPECT_EQ(reports.back(),
            "show banner=0&country=korean&home=1&list=0&os=android&package=com.hangul.test&popup=0&"
            "popup_package=com.more.apps&language=korean");
}

}  // namespace

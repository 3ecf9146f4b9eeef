// Offline play: the home screen without the server (no network, a failed or short answer, or
// none within 8 s) keeps its start button and gains the settings button, with nothing else
// above it; the course plays; the next home screen with the network asks the server again and
// does what its answer says.

#include <gtest/gtest.h>

#include "../support/AppSwitch.h"
#include "Classes/popups/CommonPopup.h"
#include "MenuTestSupport.h"
#include "engine/scene/Director.h"
#include "host/AppConfig.h"

namespace {

using Strings = std::vector<std::string>;
constexpr engine::Vec2 kStart(511, 91), kSettings(967, 560);

class OfflinePlayTest : public ::testing::Test, public gametest::MenuFixture {
 protected:
  // The start button, the settings button, the background; no notice, popup, overlay, badge
  // or server button.
  void expectOfflineHome() {
    ASSERT_NE(scene(), nullptr);
    EXPECT_TRUE(scene()->isOffline());
    EXPECT_EQ(countOf("CommonPopup") + countOf("ToastBox") + countOf("EventAppPopup") +
                  countOf("AdAppPopup") + countOf("LayerColor"),
              0);
    EXPECT_EQ(h.find("bg")->getParent()->getParent(), scene());
    for (engine::Node* child : scene()->getChildren()) {
      EXPECT_TRUE(child == headerMenu() || child == h.find("bg")->getParent())
          << child->getTypeName();  // the badge would be one more
    }
    EXPECT_EQ(header(MainScene::kHomeAppsButton), nullptr);
    EXPECT_EQ(header(MainScene::kYoutubeButton), nullptr);
    ASSERT_NE(header(MainScene::kSettingsButton), nullptr);
    EXPECT_TRUE(header(MainScene::kSettingsButton)->isVisible());
    EXPECT_TRUE(startButton()->isVisible());
  }
  // The settings popup opens and the back key closes it; the start button starts the course.
  void expectItPlays() {
    h.tap(kSettings.x, kSettings.y);
    h.advance(0.4);
    EXPECT_NE(popup(MainScene::kOptionTag), nullptr);
    h.back();
    EXPECT_EQ(popup(MainScene::kOptionTag), nullptr);
    EXPECT_EQ(popup(MainScene::kFinishTag), nullptr);
    h.tap(kStart.x, kStart.y);
    h.advance(1.2);
    EXPECT_EQ(countOf("GameKorean"), 1);
  }
  bool initAsked() {
    for (const std::string& r : server.requests()) {
      if (r.find("/main/init/v2") != std::string::npos) return true;
    }
    return false;
  }

  gametest::AppSwitch offline{&host::AppConfig::offlinePlay, true};
};

TEST_F(OfflinePlayTest, WithoutTheServerTheHomeScreenKeepsStartAndSettings) {
  struct Case {
    const char* why;
    bool network;
    const char* answer;
    int status;
    bool held;
  };
  const Case cases[] = {
      {"no network", false, "", 200, false},
      {"a failed answer", true, "oops", 500, false},
      {"an answer too short", true, "{}", 200, false},
      {"no answer in 8 s", true, "", 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g.bridge->answers().wifi = false;
    g.bridge->answers().network = c.network;
    server.answer(c.held ? gametest::answerText() : c.answer, c.status);
    if (c.held) {
      server.hold();
      start(false);
      h.advance(7.9);
      EXPECT_NE(popup(MainScene::kLoadingTag), nullptr);
      EXPECT_FALSE(scene()->isOffline());
      h.advance(0.2);
      // The answer that comes after all changes nothing on this screen.
      server.release();
      gametest::TestServer::stepUntil(h, [] {
        return engine::HttpClient::getInstance().outstanding() == 0;
      });
      h.advance(0.5);
    } else {
      start();
    }
    expectOfflineHome();
    EXPECT_EQ(initAsked(), c.network);
    EXPECT_TRUE(server.reports().empty());
    expectItPlays();
  }
}

// The network back at the next home screen: the server is asked, and its answer is followed,
// the maintenance notice included.
TEST_F(OfflinePlayTest, TheNextHomeScreenWithTheNetworkAsksTheServer) {
  g.bridge->answers().wifi = false;
  g.bridge->answers().network = false;
  start();
  expectOfflineHome();
  expectItPlays();
  EXPECT_TRUE(server.requests().empty());

  g.bridge->answers().network = true;
  start();  // the course's way home builds a new screen
  EXPECT_FALSE(scene()->isOffline());
  EXPECT_TRUE(header(MainScene::kHomeAppsButton)->isVisible());
  EXPECT_EQ(server.reports().size(), 1u);  // the home-apps button was shown

  server.answer(gametest::answerText(1, 0));
  start();
  EXPECT_EQ(h.findAll<CommonPopup>().size(), 1u);
  EXPECT_EQ(h.findAll<CommonPopup>()[0]->getPopupType(), E_POPUP::E_MAINTENANCE);
  EXPECT_EQ(header(MainScene::kSettingsButton), nullptr);
}

// Without the option a server that does not answer keeps the overlay until the transfer's own
// timeout, as designed.
TEST(OfflinePlayOff, AHeldAnswerKeepsTheOverlay) {
  struct Fixture : gametest::MenuFixture {
  } f;
  f.server.hold();
  f.start(false);
  f.h.advance(9);
  EXPECT_NE(f.popup(MainScene::kLoadingTag), nullptr);
  EXPECT_FALSE(f.scene()->isOffline());
}

}  // namespace

// The settings popup: its layout, the privacy button that reports and stays, the close button
// that never reports, and the touches it swallows.

#include "Classes/popups/OptionPopup.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "../support/PopupTestSupport.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::Vec2;
using gametest::GameState;
using gametest::TouchFloor;

// Opens an OptionPopup over a layer that counts touches and checks its layout, reports, sounds and
// touch blocking. SetUp() builds the popup with a callback that appends each reported index to
// reports, then clears the sounds, so the tests see only what their own presses cause. Buttons are
// looked up by tag under the background, which has tag 1. The popup pointer may be used only until
// the close button is tapped.
class OptionPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    popup = new OptionPopup(E_CATEGORY::E_SETTING, [this](int index) { reports.push_back(index); });
    popup->setTag(100);
    floor.layer->addChild(popup, 180);
    h.step();
    g.sounds.clear();
  }
  engine::Node* button(int tag) { return gametest::buttonIn(h.findByTag(1), tag); }

  GameState g;
  engine::testing::Harness h;
  TouchFloor floor{h};
  OptionPopup* popup = nullptr;
  std::vector<int> reports;
};

TEST_F(OptionPopupTest, Layout) {
  engine::Node* background = h.findByTag(1);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(h.worldPosition(background), Vec2(512, 307));
  ASSERT_EQ(background->getContentSize(), engine::Size(718, 346));
  // The close button's centre lies 14 in from the top right corner, at (704, 332).
  EXPECT_EQ(button(100)->getPosition(), Vec2(718 - 14, 346 - 14));
  EXPECT_EQ(button(2)->getPosition(), Vec2(351, 99));
  auto labels = gametest::labelsUnder(button(2));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->getString(), "개인정보 처리방침");
  EXPECT_EQ(labels[0]->getFontSize(), 22);
  EXPECT_EQ(labels[0]->getPosition(), Vec2(124, 38));  // the button's centre
  bool icon = false;
  for (engine::Node* child : background->getChildren()) {
    auto* s = dynamic_cast<engine::Sprite*>(child);
    if (s && s->getResourceName().find("icon_setup_privacy.png") != std::string::npos) {
      // Position and draw order are folded into one flag, so a missing icon and a misplaced one
      // fail the same check below.
      icon = s->getPosition() == Vec2(351, 203) && s->getLocalZOrder() == 2;
    }
  }
  EXPECT_TRUE(icon);
}

TEST_F(OptionPopupTest, PrivacyReportsEveryPressAndStaysCloseNeverReports) {
  gametest::tapNode(h, button(2));
  gametest::tapNode(h, button(2));
  EXPECT_EQ(reports, (std::vector<int>{2, 2}));
  EXPECT_EQ(popup->getParent(), floor.layer);
  gametest::tapNode(h, button(100));
  // Searches by the tag given in SetUp() instead of using the popup pointer, which may no longer
  // be valid after the close.
  EXPECT_EQ(h.findByTag(100), nullptr);
  EXPECT_EQ(reports.size(), 2u);
  // Three sounds for three presses: two on privacy and one on close.
  EXPECT_EQ(g.sounds, std::vector<std::string>(3, "audio play sound/ui_base_2.mp3"));
}

TEST_F(OptionPopupTest, SoundOffPressesAreSilent) {
  // Switched off after the popup was built, so the setting has to be read at each press and not
  // kept from construction.
  Util::getInstance()->_soundOn = false;
  gametest::tapNode(h, button(2));
  EXPECT_TRUE(g.sounds.empty());
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(OptionPopupTest, TouchesBesideTheButtonsReachNothingBelow) {
  // Beside the panel, on the panel, and five fingers at once.
  h.tap(20, 20);
  h.tap(512, 400);
  // All five fingers go down, at x = 100 to 300, before any is lifted. The separate loops keep
  // them held together, so a popup that blocked only the first finger would let the others reach
  // the floor.
  for (int id = 0; id < 5; ++id) h.touchDown(100 + 50 * id, 50, id);
  h.step();
  for (int id = 0; id < 5; ++id) h.touchUp(100 + 50 * id, 50, id);
  h.step();
  EXPECT_EQ(floor.touches, 0);
  EXPECT_TRUE(reports.empty());
}

}  // namespace

// The notice box: texts, pictures and font sizes of the three kinds in both languages, the
// confirm button that reports 0 and removes the box, and the touches it swallows.

#include "Classes/popups/CommonPopup.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "Classes/app/Util.h"
#include "../support/PopupTestSupport.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::Vec2;
using gametest::GameState;
using gametest::TouchFloor;

// Compares what CommonPopup displays with a table of expected texts, font sizes, positions and
// icons. show() stores the language and maintenance date, builds the box and adds it to the touch
// floor's layer; shown() then reads the box back from the scene into the same struct that the
// table uses. The second test taps through the harness and watches the callback, the sounds and
// the layer below. Each box is removed, by the test or by its own button, before the next is
// shown, because lookups go by tag 1.
struct Shown {
  std::vector<std::string> texts;  // message, [date line,] button label
  std::vector<float> sizes;
  std::vector<Vec2> positions;  // in the box
  std::string icon;
};

class CommonPopupTest : public ::testing::Test {
 protected:
  CommonPopup* show(E_POPUP kind, int language, std::function<void(int)> callback = {},
                    const std::string& maintenanceDate = "") {
    // Language and date are set before the constructor runs, as the box is expected to carry them
    // in its texts from the start.
    g.store().setInt("is_korean", language);
    Util::getInstance()->_maintenanceDate = maintenanceDate;
    auto* popup = new CommonPopup(kind, std::move(callback));
    floor.layer->addChild(popup, 180);
    h.step();
    return popup;
  }
  Shown shown() {
    Shown s;
    engine::Node* box = h.findByTag(1);
    for (engine::Label* l : gametest::labelsUnder(box)) {
      s.texts.push_back(l->getString());
      s.sizes.push_back(l->getFontSize());
      // The button's label is positioned relative to the button, so the button's own position is
      // taken instead. That way all the entries are in box coordinates and can be compared with
      // one table.
      s.positions.push_back(l->getParent() == box ? l->getPosition()
                                                  : l->getParent()->getPosition());
    }
    for (engine::Node* child : box->getChildren()) {
      if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
        // Cuts the path down to the part from "popup/" on, so the table need not know the folders
        // before it. A path without that part would make substr throw.
        s.icon = sprite->getResourceName().substr(sprite->getResourceName().find("popup/"));
      }
    }
    return s;
  }

  GameState g;
  engine::testing::Harness h;
  TouchFloor floor{h};
};

TEST_F(CommonPopupTest, TextsPicturesAndNarrowFontSizes) {
  struct Case {
    E_POPUP kind;
    int language;
    Shown expected;
    std::string maintenanceDate;  // as the server's answer gives it
  };
  // The box is 536 wide, so x = 268 is its middle.
  const Vec2 button(268, 73);
  // The date line moves down from 150 when a two-line message reaches below it.
  const Vec2 kBelowTheMessage(268, -1);
  // The two-line server-error message rises from 116 to stay clear of the button.
  const Vec2 kAboveTheButton(268, -2);
  // The network notice expects the same button label in both languages, while the other two kinds
  // expect OK in English.
  const Case cases[] = {
      {E_POPUP::E_NETWORK_ERROR,
       1,
       {{"네트워크 연결이 불안정해요.\n앱을 재실행해 주세요.", "확인"},
        {26, 23},
        {{268, 173}, button},
        "popup/network/icon_wifi.png"},
       ""},
      {E_POPUP::E_NETWORK_ERROR,
       0,
       {{"Something went wrong.\nPlease try again.", "확인"},
        {26, 23},
        {{268, 173}, button},
        "popup/network/icon_wifi.png"},
       ""},
      {E_POPUP::E_MAINTENANCE,
       1,
       {{"서비스 점검 중이에요.", "(점검 일시 : 2026/11/02 02:00 ~ 06:00)", "확인"},
        {26, 22, 23},
        {{268, 187}, {268, 150}, button},
        "popup/maintenance/icon_maintenance.png"},
       "2026/11/02 02:00 ~ 06:00"},
      {E_POPUP::E_MAINTENANCE,
       0,
       {{"The app is currently under\nmaintenance.", "(Maintenance: 2026/11/02 02:00 ~ 06:00)", "OK"},
        {26, 22, 23},
        {{268, 187}, kBelowTheMessage, button},
        "popup/maintenance/icon_maintenance.png"},
       "2026/11/02 02:00 ~ 06:00"},
      // An answer that gives no date: no date line.
      {E_POPUP::E_MAINTENANCE,
       1,
       {{"서비스 점검 중이에요.", "확인"},
        {26, 23},
        {{268, 187}, button},
        "popup/maintenance/icon_maintenance.png"},
       ""},
      {E_POPUP::E_RPC_EXCEPTION,
       1,
       {{"에러가 발생했어요.\n앱을 재실행해 주세요.", "확인"},
        {26, 23},
        {kAboveTheButton, button},
        "popup/maintenance/icon_maintenance.png"},
       ""},
      {E_POPUP::E_RPC_EXCEPTION,
       0,
       {{"Something went wrong.\nPlease try again.", "OK"},
        {26, 23},
        {kAboveTheButton, button},
        "popup/maintenance/icon_maintenance.png"},
       ""},
  };
  for (const Case& c : cases) {
    // Names the failing case as kind times ten plus language, so the last digit is the is_korean
    // value.
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.language);
    CommonPopup* popup = show(c.kind, c.language, {}, c.maintenanceDate);
    ASSERT_EQ(h.findByTag(1)->getContentSize(), engine::Size(536, 386));
    EXPECT_EQ(h.worldPosition(h.findByTag(1)), Vec2(512, 307));
    const Shown s = shown();
    EXPECT_EQ(s.texts, c.expected.texts);
    EXPECT_EQ(s.sizes, c.expected.sizes);
    // Stops the test on a mismatch, because the loop below uses the same index for both vectors.
    ASSERT_EQ(s.positions.size(), c.expected.positions.size());
    for (size_t i = 0; i < s.positions.size(); ++i) {
      if (c.expected.positions[i] == kBelowTheMessage) {
        EXPECT_LT(s.positions[i].y, 150);
        continue;
      }
      if (c.expected.positions[i] == kAboveTheButton) {
        EXPECT_GT(s.positions[i].y, 116);
        continue;
      }
      EXPECT_EQ(s.positions[i], c.expected.positions[i]) << i;
    }
    // No two texts of the box overlap, and none reaches into the button.
    engine::Node* confirm = gametest::buttonIn(h.findByTag(1), 100);
    ASSERT_NE(confirm, nullptr);
    auto labels = gametest::labelsUnder(h.findByTag(1));
    for (engine::Label* l : labels) {
      // Bounding boxes are in the parent's coordinates, so only labels placed directly in the box
      // can be held against the button; the button's own label is left out.
      if (l->getParent() == h.findByTag(1)) {
        EXPECT_GE(l->getBoundingBox().getMinY(), confirm->getBoundingBox().getMaxY())
            << l->getString();
      }
    }
    // Compares neighbours and takes the earlier label to be the upper one. With a date line it
    // checks message against date; without one the only pair is message and button label, whose
    // parents differ, so nothing is compared.
    for (size_t i = 1; i < labels.size(); ++i) {
      const engine::Rect a = labels[i - 1]->getBoundingBox();
      const engine::Rect b = labels[i]->getBoundingBox();
      if (labels[i - 1]->getParent() == labels[i]->getParent()) {
        EXPECT_GE(a.getMinY(), b.getMaxY()) << labels[i - 1]->getString();
      }
    }
    EXPECT_EQ(s.icon, c.expected.icon);
    popup->removeFromParent();
    h.step();
  }
}

TEST_F(CommonPopupTest, ConfirmReportsZeroAndRemovesTheBoxEvenWithoutCallback) {
  std::vector<int> reports;
  show(E_POPUP::E_NETWORK_ERROR, 1, [&](int value) { reports.push_back(value); });
  h.tap(20, 600);   // beside the box
  h.tap(512, 307);  // on the box, beside the button
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(floor.touches, 0);
  // The box centre is at y = 307 and half its height is 193, so its bottom edge is at 114; the
  // button sits 73 above that, at 187.
  h.tap(512, 307 - 193 + 73);
  EXPECT_EQ(reports, std::vector<int>{0});
  EXPECT_EQ(h.findByTag(1), nullptr);
  EXPECT_EQ(g.sounds, std::vector<std::string>{"audio play sound/ui_base_2.mp3"});

  // Leaves the callback empty. Calling an empty std::function throws, so the button has to check
  // for it and still remove the box.
  show(E_POPUP::E_MAINTENANCE, 0);
  h.tap(512, 307 - 193 + 73);
  EXPECT_EQ(h.findByTag(1), nullptr);
}

}  // namespace

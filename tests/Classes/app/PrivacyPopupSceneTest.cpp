// The consent scene: its layout in both languages, the ticks, the read buttons, accepting.

#include "Classes/app/PrivacyPopupScene.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "../support/GateTestSupport.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/MenuItemLabel.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "host/AppConfig.h"

namespace {

using engine::Vec2;
using gametest::GameState;

// Points on screen of the Korean panel (776 x 440 about the centre).
const Vec2 kRow1(400, 362), kRow2(400, 274), kAccept(512, 176), kRead1(788, 362), kRead2(788, 273);

// Runs the scene in a chosen language and works it as a player would, with taps at screen points,
// then reads the result from nodes found by tag. Tags 2 and 3 are the rows to press, 9 and 10
// their highlights, 4 and 5 their ticks, 6 and 7 the read buttons and 8 the accept button.
class PrivacyTest : public ::testing::Test {
 protected:
  // The language must be stored before the scene is created, since the layout depends on it.
  // Sounds are cleared at the end, so a test counts just those of its own taps.
  void start(int language) {
    g.store().setInt("is_korean", language);
    h.run(PrivacyPopupScene::createScene());
    h.step();
    panel = h.findByTag(1);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(panel, nullptr);
    g.sounds.clear();
  }
  engine::Node* child(int tag) { return panel->getChildByTag(tag); }
  engine::MenuItemImage* accept() { return dynamic_cast<engine::MenuItemImage*>(h.findByTag(8)); }
  // A missing accept button fails the test instead of crashing it.
  bool acceptEnabled() {
    engine::MenuItemImage* item = accept();
    EXPECT_NE(item, nullptr);
    return item && item->isEnabled();
  }
  // Gives the file names of the normal and the selected picture, with a space between them. The
  // folder is cut off after the last slash; for a name without one, rfind gives npos, and adding 1
  // wraps to 0, so the whole name stays.
  std::string acceptPictures() {
    auto name = [](engine::Node* n) {
      auto* s = dynamic_cast<engine::Sprite*>(n);
      return s ? s->getResourceName().substr(s->getResourceName().rfind('/') + 1) : "";
    };
    return name(accept()->getNormalImage()) + " " + name(accept()->getSelectedImage());
  }
  // One digit per node, highlight and tick of the first row, then of the second: "1100" means the
  // first row alone is chosen. A highlight without its tick would show as "10".
  std::string ticks() {
    std::string s;
    for (int tag : {9, 4, 10, 5}) s += child(tag)->isVisible() ? "1" : "0";
    return s;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (engine::Label* l : h.findAll<engine::Label>()) out.push_back(l->getString());
    return out;
  }

  GameState g;
  engine::testing::Harness h;
  engine::Node* panel = nullptr;
};

TEST_F(PrivacyTest, KoreanLayout) {
  start(1);
  // The centre of the 1024 by 614 design size.
  EXPECT_EQ(h.worldPosition(panel), Vec2(512, 307));
  // Positions count from the panel's lower left corner, which lies at (124, 87) on screen. The
  // first tick at (98, 440 - 165) is therefore at (222, 362), the height tapped by kRow1.
  const float H = panel->getContentSize().height;
  ASSERT_EQ(panel->getContentSize(), engine::Size(776, 440));
  struct Expect {
    int tag;
    Vec2 pos;
    int z;
    bool visible;
  };
  const Expect nodes[] = {
      {9, {388, H - 165}, 0, false},
      {10, {388, H - 253}, 0, false},
      {4, {98, H - 165}, 3, false},
      {5, {98, H - 253}, 3, false},
  };
  for (const Expect& e : nodes) {
    engine::Node* n = child(e.tag);
    ASSERT_NE(n, nullptr) << e.tag;
    EXPECT_EQ(n->getPosition(), e.pos) << e.tag;
    EXPECT_EQ(n->getLocalZOrder(), e.z) << e.tag;
    EXPECT_EQ(n->isVisible(), e.visible) << e.tag;
  }
  // For these items just the position is compared; z and visible merely fill the struct.
  const Expect items[] = {{2, {76, H - 165}, 0, true},
                          {3, {76, H - 253}, 0, true},
                          {6, {664, H - 165}, 0, true},
                          {7, {664, H - 254}, 0, true},
                          {8, {388, H - 351}, 0, true}};
  for (const Expect& e : items) {
    engine::Node* n = h.findByTag(e.tag);
    ASSERT_NE(n, nullptr) << e.tag;
    EXPECT_EQ(n->getPosition(), e.pos) << e.tag;
  }
  EXPECT_EQ(h.findByTag(2)->getContentSize(), engine::Size(500, 70));
  // Anchored at the middle of its left edge, the row reaches from x 76 to 576 in the panel, which
  // is 200 to 700 on screen, so a tap at 400 hits it.
  EXPECT_EQ(h.findByTag(2)->getAnchorPoint(), Vec2(0, 0.5f));
  EXPECT_FALSE(acceptEnabled());
  // The two pictures trade places with the state: while disabled the button shows the off picture
  // as its normal one, and once enabled the on picture.
  EXPECT_EQ(acceptPictures(), "button_off.png button_on.png");
  // In drawing order: the menu (z 2) below the panel's texts (z 3).
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "읽기", "읽기", "확인", "서비스 약관 / 개인정보 보호 정책",
                         "서비스 이용 약관 동의 (필수)", "개인정보 수집 및 이용 동의 (필수)"}));
  auto* row1 = dynamic_cast<engine::Sprite*>(child(9));
  EXPECT_EQ(row1->getResourceName(), "common/img/popup/privacy/form_select.png");
  for (engine::Label* l : h.findAll<engine::Label>()) {
    EXPECT_EQ(l->getTextColor(), engine::Color4B(73, 42, 21, 255));
  }
}

TEST_F(PrivacyTest, EnglishLayoutAndPages) {
  start(0);
  ASSERT_EQ(panel->getContentSize(), engine::Size(876, 440));
  EXPECT_EQ(h.findByTag(6)->getPositionX(), 720);
  EXPECT_EQ(h.findByTag(7)->getPositionX(), 720);
  EXPECT_EQ(dynamic_cast<engine::Sprite*>(panel)->getResourceName(),
            "common/img/popup/privacy/popup_en.png");
  EXPECT_EQ(texts(),
            (std::vector<std::string>{"View", "View", "Accept", "Terms of Service / Privacy Policy",
                                      "I've read and accept the Terms of Service (Required)",
                                      "I've read and accept the Privacy Policy (Required)"}));
  // The English panel is 100 wider: its left edge is 50 further left.
  h.tap(74 + 720, 362);
  h.tap(74 + 720, 273);
  const host::AppConfig& c = host::appConfig();
  ASSERT_EQ(g.bridge->calls().size(), 2u);
  // The argument of termsPage and privacyPage picks the language: false for the English page, true
  // for the Korean one.
  EXPECT_EQ(g.bridge->calls()[0].args, std::vector<std::string>{c.termsPage(false)});
  EXPECT_EQ(g.bridge->calls()[1].args, std::vector<std::string>{c.privacyPage(false)});
}

TEST_F(PrivacyTest, TicksEnableTheAcceptButtonOnlyWhenBothRowsAreTicked) {
  start(1);
  struct Step {
    Vec2 tap;
    const char* ticks;
    bool enabled;
    const char* pictures;
  };
  // The steps build on each other, each starting from the ticks the last one left. They cover
  // ticking both rows, and then taking away either one while the other stays.
  const Step steps[] = {
      {kRow1, "1100", false, "button_off.png button_on.png"},
      {kAccept, "1100", false, "button_off.png button_on.png"},  // disabled: nothing
      {kRow2, "1111", true, "button_on.png button_off.png"},
      {kRow1, "0011", false, "button_off.png button_on.png"},
      {kRow1, "1111", true, "button_on.png button_off.png"},
      {kRow2, "1100", false, "button_off.png button_on.png"},
  };
  for (const Step& s : steps) {
    h.tap(s.tap.x, s.tap.y);
    EXPECT_EQ(ticks(), s.ticks) << s.tap.x << "," << s.tap.y;
    EXPECT_EQ(acceptEnabled(), s.enabled);
    EXPECT_EQ(acceptPictures(), s.pictures);
  }
  // Every pressed item clicks; the disabled button does not count as pressed.
  EXPECT_EQ(g.sounds, std::vector<std::string>(5, "audio play sound/ui_base_2.mp3"));
  // Ticking both rows stores nothing by itself; the flag waits for the accept button.
  EXPECT_FALSE(g.store().getBool("isCheckPrivacy", false));
}

TEST_F(PrivacyTest, ReadButtonsOpenThePagesAndTickNothing) {
  start(1);
  h.tap(kRead1.x, kRead1.y);
  h.tap(kRead2.x, kRead2.y);
  // The read buttons lie at the height of the rows, so a tap on one must not reach the row as
  // well.
  EXPECT_EQ(ticks(), "0000");
  const host::AppConfig& c = host::appConfig();
  ASSERT_EQ(g.bridge->calls().size(), 2u);
  EXPECT_EQ(g.bridge->calls()[0].method, host::Method::ShowWebView);
  EXPECT_EQ(g.bridge->calls()[0].args, std::vector<std::string>{c.termsPage(true)});
  EXPECT_EQ(g.bridge->calls()[1].args, std::vector<std::string>{c.privacyPage(true)});
  EXPECT_EQ(g.sounds.size(), 2u);
}

TEST_F(PrivacyTest, WithTheParentalGateTheReadButtonsOpenThePagesOnlyOncePassed) {
  // Declared before start, so the gate is already on when the scene is built.
  gametest::GateOn gate;
  start(0);
  const Vec2 read1(74 + 720, 362), read2(74 + 720, 273);
  h.tap(read1.x, read1.y);
  ASSERT_NE(gametest::gateShown(h), nullptr);
  h.tap(kRow1.x, kRow1.y);  // swallowed
  // Back leaves the first gate without passing it, so the terms page is not opened. Just the
  // privacy page, whose gate is passed, appears in the list below.
  h.back();
  h.tap(read2.x, read2.y);
  gametest::passGate(h);
  EXPECT_EQ(ticks(), "0000");
  EXPECT_EQ(gametest::argsOf(*g.bridge, host::Method::ShowWebView),
            (std::vector<std::vector<std::string>>{{host::appConfig().privacyPage(false)}}));
}

TEST_F(PrivacyTest, AcceptStoresTheFlagBeforeTheFadeAndShowsTheMainMenu) {
  // Switched off before the scene runs; the taps below then leave the list of sounds empty.
  g.store().setBool("isBackSound", false);
  start(1);
  h.tap(kRow1.x, kRow1.y);
  h.tap(kRow2.x, kRow2.y);
  // Drops what was stored during the setup, so the list below holds just what accepting writes.
  g.events.clear();
  h.tap(kAccept.x, kAccept.y);
  EXPECT_TRUE(g.sounds.empty());  // sound off: no clicks
  EXPECT_EQ(g.events, (std::vector<std::string>{"isCheckPrivacy=true", "flush"}));
  // Read from the reopened store while the fade is still running, so the consent is kept even if
  // the game is closed before the main menu shows.
  EXPECT_TRUE(g.reopened().getBool("isCheckPrivacy", false));
  EXPECT_FALSE(acceptEnabled());
  engine::LayerColor* curtain = nullptr;
  // The loop keeps the last layer found.
  for (engine::LayerColor* l : h.findAll<engine::LayerColor>()) curtain = l;
  ASSERT_NE(curtain, nullptr);
  EXPECT_EQ(curtain->getContentSize(), engine::Size(1280, 720));
  EXPECT_EQ(curtain->getLocalZOrder(), 100);
  EXPECT_LT(curtain->getOpacity(), 10);
  h.tap(kAccept.x, kAccept.y);  // disabled now
  // The second tap must not store the flag again or start another fade.
  EXPECT_EQ(g.events.size(), 2u);
  // One frame has run since the press, the second tap took two: 1.5 s is frame 90.
  h.step(42);
  // 1 + 2 + 42 frames make 45, half of the 90, so the opacity is about half of 255.
  EXPECT_NEAR(curtain->getOpacity(), 128, 3);
  h.step(44);
  // Frame 89 still shows the consent scene, and the single step after it brings the main menu.
  EXPECT_STREQ(h.shownScene()->getChildren().at(0)->getTypeName(), "PrivacyPopupScene");
  h.step(1);
  EXPECT_STREQ(h.shownScene()->getChildren().at(0)->getTypeName(), "MainScene");
}

// Autoplay answers as the adult setting the app up, through the real touch input: both rows,
// then accept, then nothing while the fade runs; in both layouts.
TEST_F(PrivacyTest, AutoplayTicksBothRowsThenAccepts) {
  for (int language : {1, 0}) {
    SCOPED_TRACE(language);
    // The first language's round leaves the flag true; without this the stored value checked in
    // the second round would prove nothing.
    g.store().setBool("isCheckPrivacy", false);
    start(language);
    auto* layer = dynamic_cast<PrivacyPopupScene*>(h.shownScene()->getChildren().at(0));
    ASSERT_NE(layer, nullptr);
    std::vector<std::string> seen;
    // The limit of five keeps the test from running on if the layer never stops asking for taps;
    // three are expected.
    for (int turn = 0; turn < 5; ++turn) {
      const AutoplayGesture gesture = layer->autoplayGesture({});
      if (gesture.kind != AutoplayGesture::Kind::Tap) break;
      h.tap(gesture.path[0].x, gesture.path[0].y);
      seen.push_back(ticks() + (acceptEnabled() ? " on" : " off"));
    }
    // After the third tap both ticks stay and the button is off again, as accepting disables it.
    // The next gesture is no tap, which ends the loop.
    EXPECT_EQ(seen, (std::vector<std::string>{"1100 off", "1111 on", "1111 off"}));
    EXPECT_TRUE(g.reopened().getBool("isCheckPrivacy", false));
    // 100 frames are more than the 90 of the fade.
    h.step(100);
    EXPECT_STREQ(h.shownScene()->getChildren().at(0)->getTypeName(), "MainScene");
  }
}

}  // namespace

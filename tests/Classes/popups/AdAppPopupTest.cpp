// The cross-promotion popup: the rotation through the stored index, the caption and button
// texts, the store button (pause, host call, removal, resume on return) and close.

#include "Classes/popups/AdAppPopup.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "../support/PopupTestSupport.h"
#include "Classes/app/AppDelegate.h"
#include "Classes/widgets/PopupParts.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::Vec2;
using gametest::GameState;
using gametest::TouchFloor;

// Builds promotion entries and drives AdAppPopup with them through a running scene. The fixture
// puts three entries into the shared Util list, show() adds a popup to the touch floor's layer and
// waits out its animation, and the tests then look up nodes by tag, tap them and read the results.
// What they check sits in the stored popup_index, the calls recorded by the host bridge, the
// director's pause state and the texture cache. Only one popup may be up at a time, since
// picture() finds it by tag 1.
PopupInfo entry(const std::string& package, const std::string& caption) {
  PopupInfo p;
  p.package = package;
  p.apple_id = package;
  p.img_text = caption;
  p.img_url = "http://cdn.example/promo/";
  p.img = "promo_numbers.png";
  return p;
}

class AdAppPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::downloaded(g.dir(), "promo/promo_numbers.png");
    Util::getInstance()->_popupList = {entry("com.a", "first"), entry("com.b", "second"),
                                       entry("com.c", "third")};
  }
  AdAppPopup* show() {
    auto* popup = new AdAppPopup();
    floor.layer->addChild(popup, 180);
    h.advance(0.4);  // the pop-in
    return popup;
  }
  // Searches the scene again on each call, so a null result after a tap tells that the popup is
  // gone.
  engine::Node* picture() { return h.findByTag(1); }
  engine::Node* button(int tag) { return gametest::buttonIn(picture(), tag); }
  // Looks at direct children of the picture only. The store button's text sits deeper, under the
  // button, and so is not taken for the caption.
  engine::Label* caption() {
    for (engine::Node* child : picture()->getChildren()) {
      if (auto* label = dynamic_cast<engine::Label*>(child)) return label;
    }
    return engine::testing::required<engine::Label>(nullptr, "the caption");
  }

  // The declaration order matters: floor is built from h, so h has to come before it, and
  // destruction runs the other way round.
  GameState g;
  engine::testing::Harness h;
  TouchFloor floor{h};
};

TEST_F(AdAppPopupTest, EntriesTakeTurnsFromTheStoredIndex) {
  // With -1 stored the first popup shows entry 0. Four popups over three entries then prove the
  // wrap back to the first.
  g.store().setInt("popup_index", -1);
  std::vector<std::string> captions;
  for (int i = 0; i < 4; ++i) {
    AdAppPopup* popup = show();
    captions.push_back(caption()->getString());
    popup->removeFromParent();
    h.step();
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"first", "second", "third", "first"}));
  // A stored index beyond a list that got shorter starts again at the first entry.
  g.store().setInt("popup_index", 7);
  show();
  EXPECT_EQ(caption()->getString(), "first");
  // The stored value is the index for the next popup: 7 is outside the list of three, entry 0 is
  // shown, and 1 is left in the store.
  EXPECT_EQ(g.reopened().getInt("popup_index", -1), 1);
}

TEST_F(AdAppPopupTest, LayoutPopInAndTexts) {
  // Built by hand because show() would already have run the animation, and the starting scale of
  // 0.3 has to be read before any time passes.
  auto* popup = new AdAppPopup();
  floor.layer->addChild(popup, 180);
  EXPECT_FLOAT_EQ(picture()->getScaleX(), 0.3f);
  h.advance(0.2);
  EXPECT_GT(picture()->getScaleX(), 1.0f);  // the ease overshoots on its way in
  h.advance(0.2);
  EXPECT_FLOAT_EQ(picture()->getScaleX(), 1.0f);
  ASSERT_EQ(picture()->getContentSize(), engine::Size(720, 440));
  EXPECT_EQ(h.worldPosition(picture()), Vec2(512, 307));
  // Positions are relative to the 720 x 440 picture: the close button's centre is 20 in from the
  // top and right edges, and the store button's is centred on x = 360, 5 below the bottom edge.
  EXPECT_EQ(button(100)->getPosition(), Vec2(700, 420));
  EXPECT_EQ(button(10)->getPosition(), Vec2(360, -5));
  EXPECT_EQ(caption()->getPosition(), Vec2(360, 396));
  EXPECT_EQ(caption()->getFontSize(), 32);
  auto store = gametest::labelsUnder(button(10));
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0]->getString(), "앱스토어 가기");
  EXPECT_EQ(store[0]->getFontSize(), 23);
  popup->removeFromParent();

  // Nothing in this test stored is_korean until here, so the Korean text above is the popup's
  // choice for an absent value. Parameter reads an absent value as English.
  g.store().setInt("is_korean", 0);
  show();
  EXPECT_EQ(gametest::labelsUnder(button(10)).at(0)->getString(), "Go to Store");
}

TEST_F(AdAppPopupTest, CaptionsWiderThan664AreShrunkToIt) {
  for (const char* text :
       {"A caption of a promoted app that runs on far beyond the picture's edge", "Short"}) {
    Util::getInstance()->_popupList = {entry("com.a", text)};
    AdAppPopup* popup = show();
    const float width = caption()->getContentSize().width;
    const float shown = width * caption()->getScaleX();
    // The branch goes by the measured width, so the test does not depend on how wide the font
    // draws either text.
    if (width > 664) {
      EXPECT_FLOAT_EQ(shown, 664) << text;
    } else {
      EXPECT_FLOAT_EQ(caption()->getScaleX(), 1) << text;
    }
    popup->removeFromParent();
    h.step();
  }
  // The rule itself at the widths of the examples: 1328 -> 0.5, 600 -> 1.
  for (const auto& [width, scale] : {std::pair{1328.f, 0.5f}, std::pair{600.f, 1.f}}) {
    engine::Label* label = engine::Label::createWithTTF("x", "common/font/pandu.ttf", 32);
    // Fixes the content width without regard to the glyphs, which makes the scale exact: 664 /
    // 1328 = 0.5, while 600 already fits and keeps 1.
    label->setDimensions(width, 0);
    popup::fitToWidth(label, 664);
    EXPECT_FLOAT_EQ(label->getScaleX(), scale);
  }
}

TEST_F(AdAppPopupTest, StoreButtonPausesOpensTheStoreAndRemovesThePopup) {
  AppDelegate app;
  show();
  // Drops the sounds made so far, so that front() below is the first sound of the tap.
  g.sounds.clear();
  gametest::tapNode(h, button(10));
  EXPECT_TRUE(h.director().isPaused());
  // entry() puts the same string into package and apple_id, so com.a is expected whichever of the
  // two is passed on.
  EXPECT_EQ(gametest::argsOf(*g.bridge, host::Method::MoveAppStore),
            std::vector<std::vector<std::string>>{{"com.a"}});
  EXPECT_EQ(picture(), nullptr);
  EXPECT_EQ(g.sounds.front(), "audio play sound/ui_base_2.mp3");
  // The pause outlives the popup; it is the return to the foreground that lifts it, so the pair of
  // calls is played in the order a visit to the store causes.
  app.applicationDidEnterBackground();
  app.applicationWillEnterForeground();
  EXPECT_FALSE(h.director().isPaused());
}

TEST_F(AdAppPopupTest, AHostWithoutTheStoreLeavesTheEngineRunning) {
  // Has to be set before the tap. With no store to come back from, no return to the foreground
  // would follow to end a pause.
  g.bridge->answers().missing.insert(host::Method::MoveAppStore);
  show();
  gametest::tapNode(h, button(10));
  EXPECT_EQ(picture(), nullptr);
  EXPECT_FALSE(h.director().isPaused());
}

TEST_F(AdAppPopupTest, CloseOnlyRemovesAndTouchesStayOnThePopup) {
  show();
  h.tap(20, 20);
  h.tap(512, 307);
  EXPECT_EQ(floor.touches, 0);
  engine::TextureCache& cache = engine::TextureCache::getInstance();
  // Taken while the popup is up, so its picture is counted. The expected drop of exactly one also
  // means that the other textures stay cached.
  const size_t kept = cache.size();
  gametest::tapNode(h, button(100));
  EXPECT_EQ(picture(), nullptr);
  EXPECT_EQ(cache.size(), kept - 1) << "its picture goes with it";
  EXPECT_FALSE(h.director().isPaused());
  EXPECT_TRUE(gametest::argsOf(*g.bridge, host::Method::MoveAppStore).empty());
}

}  // namespace

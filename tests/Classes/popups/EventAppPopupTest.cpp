// The event popup: the hide stamp its buttons store, close moving the owner on and the action
// button not, the label shrunk to 124, and an empty list.

#include "Classes/popups/EventAppPopup.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "../support/PopupTestSupport.h"
#include "Classes/app/Settings.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/Menu.h"

namespace {

using engine::Vec2;
using gametest::GameState;
using gametest::TouchFloor;

// Builds event entries and checks what EventAppPopup does with them when its buttons are tapped.
// The fixture sets the event list and server time in the shared Util object, and show() adds a
// popup to the touch floor's layer, lets its animation end and clears the recorded events and
// sounds. The tests then compare the stored hide time, the host calls and the closed counter,
// which the callback raises. The list and time have to be in place before a popup is constructed.
EventInfo event(const std::string& key, const std::string& label) {
  EventInfo e;
  e.tbl_key = key;
  e.event_name = "name of " + key;
  e.interval = 86400000;
  e.event_link = "https://events.example/" + key;
  e.img_url = "http://cdn.example/banner/event_01.png";
  e.btn_text = label;
  e.fix_date = 1612345678000.0f;
  return e;
}

class EventAppPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::downloaded(g.dir(), "event/event_01.png");
    Util::getInstance()->_eventList = {event("e1", "Join")};
    Util::getInstance()->_serverTime = 1700000000000.0f;
  }
  EventAppPopup* show(std::function<void()> callback) {
    auto* popup = new EventAppPopup(std::move(callback));
    floor.layer->addChild(popup, 180);
    h.advance(0.4);
    // Cleared after the animation, so whatever the tests find in these lists was caused by their
    // own taps.
    g.events.clear();
    g.sounds.clear();
    return popup;
  }
  engine::Node* picture() { return h.findByTag(1); }
  engine::Node* button(int tag) { return gametest::buttonIn(picture(), tag); }
  // Passes the same key and float date as the entry in the list, so that the test and the popup
  // arrive at one settings key.
  std::string hideKey() const { return settings::eventKey("e1", 1612345678000.0f); }

  GameState g;
  engine::testing::Harness h;
  TouchFloor floor{h};
  int closed = 0;
};

TEST_F(EventAppPopupTest, CloseStoresServerTimePlusIntervalFlushesAndMovesTheOwnerOn) {
  show([this] { ++closed; });
  // The texture is looked up under the game folder plus the bare file name, without the event/
  // folder handed to downloaded().
  const std::string file = g.dir() + "/event_01.png";
  EXPECT_NE(engine::TextureCache::getInstance().find(file), nullptr);
  ASSERT_EQ(picture()->getContentSize(), engine::Size(720, 440));
  EXPECT_EQ(h.worldPosition(picture()), Vec2(512, 307));
  EXPECT_EQ(button(100)->getPosition(), Vec2(700, 420));
  EXPECT_EQ(button(10)->getPosition(), Vec2(360, -5));
  gametest::tapNode(h, button(100));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(picture(), nullptr);
  EXPECT_EQ(engine::TextureCache::getInstance().find(file), nullptr)
      << "its picture goes with it, not when the home screen goes";
  // Computed in float because the result is rounded: near 1.7e12 floats lie 131072 apart, so
  // adding 86400000 moves the value by 659 steps, or 86376448. A sum in a wider type would not
  // compare equal.
  const float expected = 1700000000000.0f + 86400000.0f;
  EXPECT_EQ(g.reopened().getFloat(hideKey(), 0), expected);
  // The flush has to be the last event, after the write, or the hide time might not be kept.
  EXPECT_EQ(g.events.back(), "flush");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(hideKey().rfind("event_e1_", 0), 0u);
  EXPECT_EQ(g.sounds, std::vector<std::string>{"audio play sound/ui_base_2.mp3"});
  EXPECT_EQ(floor.touches, 0);
}

TEST_F(EventAppPopupTest, ActionButtonStoresOpensThePageAndDoesNotMoveTheOwnerOn) {
  show([this] { ++closed; });
  gametest::tapNode(h, button(10));
  // The counter stays at 0 although the popup is gone: the owner is told about a close, not about
  // the action button.
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(picture(), nullptr);
  EXPECT_GT(g.reopened().getFloat(hideKey(), 0), 1700000000000.0f);
  EXPECT_EQ(gametest::argsOf(*g.bridge, host::Method::MoveWebView),
            std::vector<std::vector<std::string>>{{"https://events.example/e1"}});
}

TEST_F(EventAppPopupTest, WithoutCallbackCloseRemovesAndStoresNothing) {
  show({});
  h.tap(20, 20);
  EXPECT_EQ(floor.touches, 0);
  gametest::tapNode(h, button(100));
  EXPECT_EQ(picture(), nullptr);
  // An empty list means neither a write nor a flush since show() cleared it, unlike a close with a
  // callback, which stores the hide time.
  EXPECT_TRUE(g.events.empty());
}

TEST_F(EventAppPopupTest, ButtonLabelsWiderThan124AreShrunkToIt) {
  for (const char* text : {"Join the big event today", "Go"}) {
    Util::getInstance()->_eventList = {event("e1", text)};
    EventAppPopup* popup = show({});
    auto labels = gametest::labelsUnder(button(10));
    ASSERT_EQ(labels.size(), 1u);
    engine::Label* label = labels[0];
    EXPECT_EQ(label->getString(), text);
    EXPECT_EQ(label->getFontSize(), 23);
    const float width = label->getContentSize().width;
    // As the width comes from the font, either branch may apply to a text: a wider label is scaled
    // to exactly 124, a narrower one is never enlarged.
    if (width > 124) {
      EXPECT_FLOAT_EQ(width * label->getScaleX(), 124) << text;
    } else {
      EXPECT_FLOAT_EQ(label->getScaleX(), 1) << text;
    }
    popup->removeFromParent();
    h.step();
  }
}

TEST_F(EventAppPopupTest, AnEmptyListCallsBackAtOnceAndBuildsNothing) {
  Util::getInstance()->_eventList.clear();
  // The callback runs inside the constructor, before this pointer is assigned, so an owner's
  // callback must not rely on having the popup yet.
  auto* popup = new EventAppPopup([this] { ++closed; });
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(popup->hasEvent());
  EXPECT_EQ(popup->getChildrenCount(), 0u);
}

}  // namespace

// The parental gate: only the asked digits in order run what it guards; a wrong answer, close
// and the back key run nothing; it swallows touches and the back key below it; its words follow
// the language; question and keypad are drawn anew for every showing, repeatably from a seed.

#include "Classes/widgets/ParentalGate.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "../support/GateTestSupport.h"
#include "WidgetTestSupport.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace {

using gametest::gateShown;
using gametest::tapDigits;
using widgettest::WidgetTest;

class ParentalGateTest : public WidgetTest {
 protected:
  ParentalGate* show() {
    ParentalGate* gate = ParentalGate::show([this] { ++passed; });
    h.step();
    played.clear();
    return gate;
  }
  int passed = 0;
};

TEST_F(ParentalGateTest, OnlyTheAskedDigitsInOrderPass) {
  enum class End { Digits, Close, Back };
  struct Case {
    const char* name;
    // Which of the asked digits to tap: an index into the answer, or -1 for a digit not asked.
    std::vector<int> taps;
    End end;
    int passes;
  };
  const Case cases[] = {
      {"right", {0, 1, 2}, End::Digits, 1},        {"last wrong", {0, 1, -1}, End::Digits, 0},
      {"first wrong", {-1, 1, 2}, End::Digits, 0}, {"out of order", {1, 0, 2}, End::Digits, 0},
      {"closed halfway", {0, 1}, End::Close, 0},   {"back key halfway", {0, 1}, End::Back, 0},
  };
  for (const Case& c : cases) {
    passed = 0;
    ParentalGate* gate = show();
    ASSERT_NE(gate, nullptr) << c.name;
    const std::vector<int> answer = gate->getAnswer();
    int notAsked = 1;
    while (std::count(answer.begin(), answer.end(), notAsked)) ++notAsked;
    std::vector<int> digits;
    for (int i : c.taps) digits.push_back(i < 0 ? notAsked : answer[static_cast<size_t>(i)]);
    tapDigits(h, digits);
    if (c.end == End::Close) gametest::tapNode(h, gate->closeButton());
    if (c.end == End::Back) h.back();
    EXPECT_EQ(passed, c.passes) << c.name;
    EXPECT_EQ(gateShown(h), nullptr) << c.name;
    // Every press clicks, the back key does not.
    const size_t presses = digits.size() + (c.end == End::Close ? 1 : 0);
    const std::pair<std::string, float> click("sound/ui_base_2.mp3", 1.0f);
    using Sounds = std::vector<std::pair<std::string, float>>;
    EXPECT_EQ(played, Sounds(presses, click)) << c.name;
  }
}

TEST_F(ParentalGateTest, NothingBelowGetsTouchesOrTheBackKey) {
  int touches = 0;
  int keys = 0;
  auto* touch = engine::EventListenerTouchOneByOne::create();
  touch->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++touches > 0; };
  auto* key = engine::EventListenerKeyboard::create();
  key->onKeyReleased = [&](engine::KeyCode, engine::Event*) { ++keys; };
  engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
  events->addEventListenerWithSceneGraphPriority(touch, layer);
  events->addEventListenerWithSceneGraphPriority(key, layer);

  ParentalGate* gate = show();
  // A corner of the screen, the panel's middle between the texts, a gap in the keypad.
  for (const engine::Vec2& p :
       {engine::Vec2(5, 5), engine::Vec2(512, 380), engine::Vec2(466, 250)}) {
    h.tap(p.x, p.y);
  }
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(gateShown(h), gate);
  EXPECT_TRUE(played.empty());
  // A second gate cannot come over the first one.
  EXPECT_EQ(ParentalGate::show([this] { ++passed; }), nullptr);
  h.back();
  EXPECT_EQ(gateShown(h), nullptr);
  EXPECT_EQ(keys, 0);
  h.tap(5, 5);
  h.back();
  EXPECT_EQ(touches, 1);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(passed, 0);
}

TEST_F(ParentalGateTest, TheWordsFollowTheLanguage) {
  struct Case {
    int isKorean;
    const char* seven;
  };
  for (const Case& c : {Case{1, "칠"}, Case{0, "seven"}, Case{2, "seven"}}) {
    g.store().setInt("is_korean", c.isKorean);
    ParentalGate* gate = show();
    std::string words;
    for (int digit : gate->getAnswer()) {
      if (!words.empty()) words += ",  ";
      words += ParentalGate::numberWord(digit, c.isKorean == 1);
    }
    EXPECT_EQ(gate->question()->getString(), words) << c.isKorean;
    EXPECT_STREQ(ParentalGate::numberWord(7, c.isKorean == 1), c.seven);
    h.back();
  }
}

TEST_F(ParentalGateTest, QuestionAndKeypadAreDrawnAnewEachShowingFromTheSeed) {
  auto showing = [this] {
    ParentalGate* gate = show();
    std::vector<int> drawn = gate->getKeypad();
    drawn.insert(drawn.end(), gate->getAnswer().begin(), gate->getAnswer().end());
    h.back();
    return drawn;
  };
  std::srand(21);
  const std::vector<int> first = showing();
  const std::vector<int> second = showing();
  std::srand(21);
  EXPECT_EQ(showing(), first);
  EXPECT_NE(second, first);

  std::set<std::vector<int>> keypads;
  for (int i = 0; i < 20; ++i) {
    ParentalGate* gate = show();
    std::vector<int> keypad = gate->getKeypad();
    keypads.insert(keypad);
    std::sort(keypad.begin(), keypad.end());
    EXPECT_EQ(keypad, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const std::set<int> asked(gate->getAnswer().begin(), gate->getAnswer().end());
    EXPECT_EQ(asked.size(), 3u);
    // Each key shows its digit where the keypad order puts it: left to right, top to bottom.
    for (size_t k = 0; k + 1 < gate->getKeypad().size(); ++k) {
      const engine::Vec2 a = gametest::centreOf(gate->keyFor(gate->getKeypad()[k]));
      const engine::Vec2 b = gametest::centreOf(gate->keyFor(gate->getKeypad()[k + 1]));
      EXPECT_TRUE(k % 3 == 2 ? b.y < a.y : (b.x > a.x && b.y == a.y)) << k;
    }
    h.back();
  }
  EXPECT_GT(keypads.size(), 15u);
}

TEST_F(ParentalGateTest, WithoutARunningSceneNothingIsShownOrRun) {
  engine::Director::getInstance()->purge();
  EXPECT_EQ(ParentalGate::show([this] { ++passed; }), nullptr);
  EXPECT_EQ(passed, 0);
}

}  // namespace

// The parent view ("parent_view" on): a button of the settings popup opens it behind the
// parental gate; it shows what the learning record says, asks twice before a reset, and the
// close button and the back key leave it. Its picture in both languages, drawn offscreen.

#include "Classes/popups/ParentView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../support/AppSwitch.h"
#include "../support/GateTestSupport.h"
#include "../support/GameTestSupport.h"
#include "../support/PopupTestSupport.h"
#include "Classes/app/Settings.h"
#include "Classes/popups/OptionPopup.h"
#include "Classes/widgets/ToastBox.h"
#include "engine/base/Random.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/setup/OffscreenContext.h"
#include "engine/store/SettingsStore.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::tapNode;

// One item of a game asked, answered right at once or at the second try.
void ask(const char* activity, const std::string& word, const std::string& answer,
         bool firstRight) {
  LearningAnswer a;
  a.activity = activity;
  a.item = word;
  a.answer = answer;
  a.choice = firstRight ? answer : "x";
  a.right = firstRight;
  LearningRecord::getInstance().answer(a);
  if (!firstRight) {
    a.choice = answer;
    a.right = true;
    a.attempt = 2;
    LearningRecord::getInstance().answer(a);
  }
}

// A record of a child who knows 나무, should practise 사과 and has begun 달, played 3 minutes
// today and 6 two days ago, and finished the course twice.
void fillRecord() {
  LearningRecord& r = LearningRecord::getInstance();
  r.open("");
  ask("A", "나무", "무", true);
  ask("A", "나무", "무", true);
  ask("A", "사과", "과", false);
  ask("A", "달", "달", true);
  unsigned now = 1798000000 - 2 * 86400;
  engine::setSeedClock([&now] { return now; });
  r.stepStarted(1, 0, "KoreanStory");
  now += 360;
  r.stepEnded(1, 0);
  now = 1798000000;
  r.stepStarted(1, 1, "KoreanGameA");
  now += 180;
  r.stepEnded(1, 1);
  r.courseFinished(1);
  r.courseFinished(1);
  engine::setSeedClock([] { return 1798000000u + 200; });
}

// The item of a menu anywhere below `root` with the tag.
engine::Node* itemIn(engine::Node* root, int tag) {
  for (engine::Node* child : root->getChildren()) {
    if (auto* menu = dynamic_cast<engine::Menu*>(child)) {
      if (engine::Node* item = menu->getChildByTag(tag)) return item;
    }
    if (engine::Node* found = itemIn(child, tag)) return found;
  }
  return nullptr;
}

class ParentViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fillRecord();
    engine::SettingsStore::getInstance().setInt(settings::kIsKorean, 1);
  }
  void TearDown() override {
    LearningRecord::getInstance().open("");
    engine::setSeedClock(nullptr);
  }
  ParentView* view() const {
    auto views = h.findAll<ParentView>();
    return views.empty() ? nullptr : views.front();
  }
  engine::Node* cardOf(const std::string& syllable) const {
    for (engine::Node* card : view()->cards()) {
      if (card->getName() == syllable) return card;
    }
    return nullptr;
  }

  gametest::GameState g;  // the asset folder first: the switch reads the app's settings file
  gametest::AppSwitch parentView{&host::AppConfig::parentView, true};
  engine::testing::Harness h;
  gametest::TouchFloor floor{h};
};

TEST_F(ParentViewTest, TheSettingsPopupOpensItBehindTheGate) {
  auto* popup = new OptionPopup(E_CATEGORY::E_SETTING, [](int) {});
  floor.layer->addChild(popup, 180);
  h.step();
  engine::Node* button = gametest::buttonIn(h.findByTag(1), OptionPopup::kParentViewTag);
  ASSERT_NE(button, nullptr);
  engine::Node* privacy = gametest::buttonIn(h.findByTag(1), OptionPopup::kPrivacyTag);
  ASSERT_NE(privacy, nullptr);
  EXPECT_LT(h.worldPosition(privacy).x + 200, h.worldPosition(button).x);  // side by side
  tapNode(h, button);
  ASSERT_NE(gametest::gateShown(h), nullptr) << "even with the app's gate off";
  EXPECT_EQ(view(), nullptr);
  gametest::tapDigits(h, gametest::wrongAnswer(*gametest::gateShown(h)));
  h.step(30);
  EXPECT_EQ(view(), nullptr);
  tapNode(h, button);
  gametest::passGate(h);
  h.step();
  ASSERT_NE(view(), nullptr);
  EXPECT_GT(view()->getLocalZOrder(), 180);

  // The back key leaves it, and the settings popup is there again.
  h.back();
  h.step();
  EXPECT_EQ(view(), nullptr);
  EXPECT_NE(h.findByTag(1), nullptr);
}

TEST_F(ParentViewTest, ItShowsWhatTheRecordSays) {
  ParentView::show();
  h.step();
  ASSERT_NE(view(), nullptr);
  ASSERT_EQ(view()->cards().size(), 3u);
  const struct {
    const char* syllable;
    LearningState state;
  } cards[] = {{"무", LearningState::Known},
               {"과", LearningState::Practise},
               {"달", LearningState::Learning}};
  for (const auto& c : cards) {
    auto* card = dynamic_cast<engine::Sprite*>(cardOf(c.syllable));
    ASSERT_NE(card, nullptr) << c.syllable;
    EXPECT_EQ(card->getColor(), ParentView::colourOf(c.state)) << c.syllable;
  }
  // Seven bars, today's last: 3 minutes today, 6 two days ago (the tallest).
  ASSERT_EQ(view()->bars().size(), 7u);
  EXPECT_EQ(view()->bars()[5]->getContentSize().height, 0);
  EXPECT_GT(view()->bars()[6]->getContentSize().height, 0);
  EXPECT_FLOAT_EQ(view()->bars()[4]->getContentSize().height,
                  2 * view()->bars()[6]->getContentSize().height);
  std::vector<std::string> texts;
  for (auto* label : h.findAll<engine::Label>()) texts.push_back(label->getString());
  const auto shows = [&texts](const std::string& s) {
    return std::find(texts.begin(), texts.end(), s) != texts.end();
  };
  EXPECT_TRUE(shows("끝낸 코스: 2번"));
  EXPECT_TRUE(shows("알아요: 나무"));
  EXPECT_TRUE(shows("연습해요: 사과"));

  // The close button leaves it too.
  tapNode(h, view()->menu()->getChildByTag(ParentView::kCloseTag));
  h.step();
  EXPECT_EQ(view(), nullptr);
}

TEST_F(ParentViewTest, AResetIsAskedTwice) {
  ParentView::show();
  h.step();
  const auto question = [this] {
    auto boxes = h.findAll<ToastBox>();
    return boxes.empty() ? nullptr : boxes.front();
  };
  const auto answer = [&](int index) {
    ToastBox* box = question();
    ASSERT_NE(box, nullptr);
    tapNode(h, itemIn(box, index));
    h.step(2);
  };
  tapNode(h, view()->menu()->getChildByTag(ParentView::kResetTag));
  h.step(40);
  answer(0);  // no
  EXPECT_EQ(question(), nullptr);
  EXPECT_EQ(LearningRecord::getInstance().answers().size(), 5u);
  tapNode(h, view()->menu()->getChildByTag(ParentView::kResetTag));
  h.step(40);
  answer(1);  // yes, and once more
  h.step(40);
  ASSERT_NE(question(), nullptr) << "the second question";
  EXPECT_EQ(LearningRecord::getInstance().answers().size(), 5u);
  answer(1);
  EXPECT_TRUE(LearningRecord::getInstance().answers().empty());
  EXPECT_TRUE(LearningRecord::getInstance().finishedCourses().empty());
  ASSERT_NE(view(), nullptr);
  EXPECT_TRUE(view()->cards().empty());
}

// A word that two games ask is listed once, as to practise when either says so; a list longer
// than the view holds keeps to its lines above the bottom and counts the words it leaves out.
TEST_F(ParentViewTest, EachWordOnceAndALongListCountsWhatItLeavesOut) {
  ask("B", "나무", "나무", false);
  ask("B", "사과", "사과", false);
  const int more = 60;
  for (int i = 0; i < more; ++i) ask("B", "낱말" + std::to_string(i), "낱말", false);
  ParentView::show();
  h.step();
  ASSERT_NE(view(), nullptr);
  engine::Label* known = nullptr;
  engine::Label* practise = nullptr;
  for (auto* label : h.findAll<engine::Label>()) {
    if (label->getString().rfind("알아요: ", 0) == 0) known = label;
    if (label->getString().rfind("연습해요: ", 0) == 0) practise = label;
  }
  ASSERT_NE(known, nullptr);
  ASSERT_NE(practise, nullptr);
  EXPECT_EQ(known->getString(), "알아요: 아직 없어요");
  const std::string list = practise->getString();
  EXPECT_EQ(list.rfind("연습해요: 사과, 나무, 낱말0, ", 0), 0u) << list;
  const size_t cut = list.rfind(", … +");
  ASSERT_NE(cut, std::string::npos) << list;
  const int shown = static_cast<int>(std::count(list.begin(), list.begin() + cut, ',')) + 1;
  EXPECT_EQ(shown + std::stoi(list.substr(cut + std::string(", … +").size())), 2 + more);
  EXPECT_LT(known->getPositionY(), 150);  // under the legend
  EXPECT_LE(practise->getPositionY(), known->getPositionY() - known->getContentSize().height);
  EXPECT_GE(practise->getPositionY() - practise->getContentSize().height, 0);
}

// Drawn for real, in Korean and in English: the cards in their colours, the title in ink.
TEST_F(ParentViewTest, ItsPictureInBothLanguages) {
  std::unique_ptr<engine::OffscreenContext> context = engine::OffscreenContext::create();
  if (!context) GTEST_SKIP() << "no offscreen GL context here";
  h.director().setRenderer(&context->renderer());
  for (int korean : {1, 0}) {
    engine::SettingsStore::getInstance().setInt(settings::kIsKorean, korean);
    ParentView* shown = ParentView::show();
    ASSERT_NE(shown, nullptr);
    h.step(2);
    engine::Image frame;
    context->renderer().requestCapture([&frame](engine::Image image) { frame = std::move(image); });
    h.step();
    ASSERT_EQ(frame.width, 1024);
    const auto pixel = [&frame](const engine::Vec2& p) {
      const size_t at = (static_cast<size_t>(frame.height - 1 - static_cast<int>(p.y)) *
                             static_cast<size_t>(frame.width) +
                         static_cast<size_t>(p.x)) *
                        4;
      return engine::Color3B(frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2]);
    };
    for (const char* syllable : {"무", "과", "달"}) {
      engine::Node* card = cardOf(syllable);
      // A corner of the card, off its letter.
      const engine::Vec2 corner = h.worldPosition(card) + engine::Vec2(-22, -22);
      EXPECT_EQ(pixel(corner), dynamic_cast<engine::Sprite*>(card)->getColor()) << syllable;
    }
    int ink = 0;  // the title's dark pixels
    for (int x = 300; x < 724; ++x) {
      const engine::Color3B c = pixel(engine::Vec2(static_cast<float>(x), 574));
      ink += c.r < 140 && c.g < 110;
    }
    EXPECT_GT(ink, 20) << "korean " << korean;
    if (const char* keep = std::getenv("HANGUL_SHOTS")) {
      engine::saveScreenshot(frame, std::string(keep) + "/parent_view_" +
                                        (korean ? "ko" : "en") + ".png");
    }
    shown->close();
    h.step();
  }
  h.director().setRenderer(nullptr);
}

}  // namespace

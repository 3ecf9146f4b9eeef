// The home screen with the parental gate on: every button that leaves the app asks first; a
// right answer makes exactly that one host call and the flow goes on, a wrong answer or close
// makes none and leaves the screen as it was; the update prompt ends the app only once passed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "../support/GateTestSupport.h"
#include "Classes/popups/OptionPopup.h"
#include "Classes/widgets/ToastBox.h"
#include "MenuTestSupport.h"
#include "engine/scene/Director.h"

namespace {

using gametest::answerText;
using gametest::argsOf;
using gametest::gateShown;
using Strings = std::vector<std::string>;

// The host calls that leave the app.
constexpr host::Method kLeaving[] = {host::Method::ShowWebView, host::Method::MoveWebView,
                                     host::Method::MoveAppStore, host::Method::MoveYoutube,
                                     host::Method::ForceUpdateApp};

class ParentalGateFlowTest : public ::testing::Test, public gametest::MenuFixture {
 protected:
  std::vector<Strings> leavingCalls() const {
    std::vector<Strings> out;
    for (const host::Call& c : g.bridge->calls()) {
      for (host::Method m : kLeaving) {
        if (c.method == m) out.push_back({host::methodInfo(m).name});
        if (c.method == m) out.back().insert(out.back().end(), c.args.begin(), c.args.end());
      }
    }
    return out;
  }
  void tap(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    gametest::tapNode(h, node);
    h.advance(0.4);
  }

  gametest::GateOn gate;
};

TEST_F(ParentalGateFlowTest, EveryWayOutAsksFirstAndOnlyARightAnswerLeaves) {
  enum class Answer { Right, Wrong, Close, Back };
  struct Flow {
    const char* name;
    int popupTag;  // what the button sits on, or -1 for the header
    std::function<void()> press;
    Strings call;
    bool popupStaysAfterTheCall;
  };
  const Flow flows[] = {
      {"home apps",
       -1,
       [this] { tap(header(MainScene::kHomeAppsButton)); },
       {"moveAppStoreJNI", "com.more.apps"},
       true},
      {"video channel",
       -1,
       [this] { tap(header(MainScene::kYoutubeButton)); },
       {"moveYoutubeJni", "https://video.example/channel"},
       true},
      {"privacy page",
       MainScene::kOptionTag,
       [this] {
         if (!popup(MainScene::kOptionTag)) tap(header(MainScene::kSettingsButton));
         g.sounds.clear();
         tap(popupButton(MainScene::kOptionTag, OptionPopup::kPrivacyTag));
       },
       {"showWebViewJNI", host::appConfig().privacyPage(true)},
       true},
      {"event page",
       MainScene::kEventTag,
       [this] { tap(popupButton(MainScene::kEventTag, 10)); },
       {"moveWebView", "https://events.example/e1"},
       false},
      {"promotion's store",
       MainScene::kAdAppTag,
       [this] { tap(popupButton(MainScene::kAdAppTag, 10)); },
       {"moveAppStoreJNI", "com.promo"},
       false},
  };
  for (const Flow& flow : flows) {
    for (Answer answer : {Answer::Wrong, Answer::Close, Answer::Back, Answer::Right}) {
      SCOPED_TRACE(std::string(flow.name) + " answer " + std::to_string(static_cast<int>(answer)));
      g.bridge->clearCalls();
      server.answer(answerText(
          1, 1, 1, 1, "/icon/home_apps.png",
          flow.popupTag == MainScene::kEventTag ? gametest::eventJson("e1", "event_01.png") : "",
          flow.popupTag == MainScene::kAdAppTag ? gametest::popupJson("com.promo", "Numbers")
                                                : ""));
      if (answer == Answer::Wrong) start();  // one home screen per flow
      g.sounds.clear();
      flow.press();
      ParentalGate* shown = gateShown(h);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->getParent(), h.director().getRunningScene());
      EXPECT_TRUE(leavingCalls().empty());
      EXPECT_EQ(g.sounds, Strings{"audio play sound/ui_base_2.mp3"});  // the button's click
      switch (answer) {
        case Answer::Right:
          gametest::passGate(h);
          break;
        case Answer::Wrong:
          gametest::tapDigits(h, gametest::wrongAnswer(*shown));
          break;
        case Answer::Close:
          tap(shown->closeButton());
          break;
        case Answer::Back:
          h.back();
          break;
      }
      h.step();
      EXPECT_EQ(gateShown(h), nullptr);
      if (answer != Answer::Right) {
        EXPECT_TRUE(leavingCalls().empty());
        if (flow.popupTag >= 0) {
          EXPECT_NE(popup(flow.popupTag), nullptr);
        }
        EXPECT_FALSE(h.director().isPaused());
        continue;
      }
      EXPECT_EQ(leavingCalls(), std::vector<Strings>{flow.call});
      if (flow.popupTag >= 0) {
        EXPECT_EQ(popup(flow.popupTag) != nullptr, flow.popupStaysAfterTheCall);
      }
      // The engine pauses before the store page of a promotion, and only then.
      EXPECT_EQ(h.director().isPaused(), flow.popupTag == MainScene::kAdAppTag);
    }
    h.director().resume();
  }
}

TEST_F(ParentalGateFlowTest, TheFlowsGoOnOnceTheGateIsPassed) {
  server.answer(answerText(1, 1, 1, 1, "/icon/home_apps.png",
                           gametest::eventJson("e1", "event_01.png"),
                           gametest::popupJson("com.promo", "Numbers")));
  start();
  // Closing the gate over the event page leaves the event unanswered: no hide stamp.
  tap(popupButton(MainScene::kEventTag, 10));
  g.events.clear();
  h.back();
  EXPECT_TRUE(g.events.empty());
  tap(popupButton(MainScene::kEventTag, 10));
  gametest::passGate(h);
  EXPECT_EQ(g.events.size(), 2u);  // the hide stamp and its flush
  EXPECT_EQ(countOf("EventAppPopup"), 0);
  scene()->onResume();
  h.advance(0.5);
  ASSERT_EQ(countOf("AdAppPopup"), 1);
  // One click report each, sent only after the right answers.
  tap(popupButton(MainScene::kAdAppTag, 10));
  h.back();
  tap(popupButton(MainScene::kAdAppTag, 10));
  gametest::passGate(h);
  h.director().resume();
  auto count = [this](const char* prefix, const char* part) {
    const Strings reports = server.reports();
    return std::count_if(reports.begin(), reports.end(), [&](const std::string& r) {
      return r.rfind(prefix, 0) == 0 && r.find(part) != std::string::npos;
    });
  };
  ASSERT_TRUE(gametest::TestServer::stepUntil(
      h, [&] { return count("click ", "click_package=com.promo") == 1; }));
  EXPECT_EQ(count("event ", "type=click"), 1);
  EXPECT_EQ(countOf("AdAppPopup"), 0);
}

TEST_F(ParentalGateFlowTest, TheUpdatePromptStaysUntilTheGateIsPassedThenTheAppEnds) {
  server.answer(answerText(2));
  start();
  auto* prompt = dynamic_cast<ToastBox*>(popup(MainScene::kUpdateTag));
  ASSERT_NE(prompt, nullptr);
  const engine::Vec2 button(512, 307 - 60);
  for (bool wrong : {true, false}) {
    h.tap(button.x, button.y);
    ParentalGate* shown = gateShown(h);
    ASSERT_NE(shown, nullptr);
    if (wrong) {
      gametest::tapDigits(h, gametest::wrongAnswer(*shown));
    } else {
      tap(shown->closeButton());
    }
    EXPECT_EQ(gateShown(h), nullptr);
    EXPECT_EQ(popup(MainScene::kUpdateTag), prompt);
    EXPECT_EQ(Util::getInstance()->_currentToastBox, prompt);
    EXPECT_TRUE(leavingCalls().empty());
  }
  // Passed, the store opens and the app ends through the engine.
  h.tap(button.x, button.y);
  EXPECT_FALSE(h.director().isEnded());
  gametest::passGate(h);
  EXPECT_EQ(argsOf(*g.bridge, host::Method::ForceUpdateApp).size(), 1u);
  EXPECT_TRUE(h.director().isEnded());
}

}  // namespace

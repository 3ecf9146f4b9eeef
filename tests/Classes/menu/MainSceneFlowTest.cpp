// What the home screen does after it is built: the server exchange and its notices, the chain
// of event and promotion popups, the host's resume, the start button, the header buttons, the
// back key with its exit prompt, and double taps on every button path.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Classes/app/AppDelegate.h"
#include "Classes/course/GameKorean.h"
#include "Classes/popups/AdAppPopup.h"
#include "Classes/popups/CommonPopup.h"
#include "Classes/popups/EventAppPopup.h"
#include "Classes/popups/OptionPopup.h"
#include "MenuTestSupport.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/platform/Input.h"
#include "engine/scene/Director.h"
#include "host/AppConfig.h"

namespace {

using engine::Vec2;
using gametest::answerText;
using gametest::argsOf;
using gametest::eventJson;
using gametest::popupJson;
using Strings = std::vector<std::string>;

constexpr Vec2 kSettings(967, 560), kStart(511, 91), kNoticeButton(512, 307 - 193 + 73);

class MainSceneFlowTest : public ::testing::Test, public gametest::MenuFixture {
 protected:
  // The texts of a message box: the message, then each button's label once (its normal and
  // pressed pictures carry one each).
  static Strings boxTexts(engine::Node* box) {
    Strings texts;
    for (engine::Label* l : gametest::labelsUnder(box)) {
      if (texts.empty() || texts.back() != l->getString()) texts.push_back(l->getString());
    }
    return texts;
  }
  // What the event popup on screen offers.
  std::string eventShown() {
    engine::Node* button = popupButton(MainScene::kEventTag, 10);
    if (!button) return "";
    return gametest::labelsUnder(button).at(0)->getString();
  }
  void tapButton(int popupTag, int buttonTag) {
    engine::Node* button = popupButton(popupTag, buttonTag);
    ASSERT_NE(button, nullptr) << popupTag << "/" << buttonTag;
    gametest::tapNode(h, button);
    h.advance(0.4);
  }
  // Two events and one promotion, the promotion due.
  void twoEventsAndAPromotion() {
    server.answer(
        answerText(1, 1, 1, 1, "/icon/home_apps.png",
                   eventJson("e1", "event_01.png") + "," + eventJson("e2", "event_02.png"),
                   popupJson("com.promo", "Numbers")));
  }
  int gameScenes = 0;
  engine::ObserverToken sceneListener = h.director().addSceneListener([this](engine::Scene* s) {
    if (s->getChildrenCount() && std::string(s->getChildren().at(0)->getTypeName()) == "GameKorean")
      ++gameScenes;
  });
  ~MainSceneFlowTest() override { h.director().removeSceneListener(sceneListener); }
};

TEST_F(MainSceneFlowTest, NoNetworkShowsTheNetworkErrorWhoseButtonEndsTheApp) {
  g.bridge->answers().wifi = false;
  g.bridge->answers().network = false;
  start();
  EXPECT_EQ(popup(MainScene::kLoadingTag), nullptr);
  auto* notice = dynamic_cast<CommonPopup*>(popup(MainScene::kNetworkErrorTag));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->getPopupType(), E_POPUP::E_NETWORK_ERROR);
  EXPECT_EQ(notice->getLocalZOrder(), 190);
  EXPECT_TRUE(server.requests().empty());
  // Wi-Fi alone is enough; the network check is not asked then.
  EXPECT_EQ(argsOf(*g.bridge, host::Method::IsNetWorkConnected).size(), 1u);

  h.back();  // not closed by the back key: the exit prompt comes instead, above it
  EXPECT_NE(popup(MainScene::kNetworkErrorTag), nullptr);
  ASSERT_NE(popup(MainScene::kFinishTag), nullptr);
  EXPECT_GT(popup(MainScene::kFinishTag)->getLocalZOrder(), 190);
  h.advance(0.4);
  gametest::tapNode(h, popupButton(MainScene::kFinishTag, 0));  // "no" answers it
  EXPECT_EQ(popup(MainScene::kFinishTag), nullptr);
  EXPECT_NE(popup(MainScene::kNetworkErrorTag), nullptr);
  g.events.clear();
  h.tap(kNoticeButton.x, kNoticeButton.y);
  EXPECT_TRUE(h.director().isEnded());
  EXPECT_EQ(g.events, Strings{"flush"});
}

TEST_F(MainSceneFlowTest, FailedAnswerShowsTheNetworkError) {
  for (int status : {500, 200}) {
    server.answer(status == 200 ? "{}" : "oops", status);  // "{}" is too short to be an answer
    start();
    EXPECT_EQ(popup(MainScene::kLoadingTag), nullptr);
    EXPECT_NE(popup(MainScene::kNetworkErrorTag), nullptr) << status;
    EXPECT_EQ(header(MainScene::kSettingsButton), nullptr);
  }
}

TEST_F(MainSceneFlowTest, MaintenanceComesAloneEvenForAnOutdatedApp) {
  server.answer(answerText(5, 0));
  start();
  auto notices = h.findAll<CommonPopup>();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->getPopupType(), E_POPUP::E_MAINTENANCE);
  EXPECT_EQ(notices[0]->getLocalZOrder(), 180);
  EXPECT_EQ(popup(MainScene::kUpdateTag), nullptr);
  EXPECT_EQ(header(MainScene::kSettingsButton), nullptr);
  h.tap(kNoticeButton.x, kNoticeButton.y);
  EXPECT_TRUE(h.director().isEnded());
}

TEST_F(MainSceneFlowTest, UpdatePromptOnlyForAnOlderVersion) {
  struct Case {
    int latest;
    int language;
    std::string message;  // empty: no prompt
    std::string button;
  };
  const Case cases[] = {
      {1, 1, "", ""},
      {2, 1, "최신 버전으로 업데이트가 필요해요.", "확인"},
      {2, 0, "Update the app to the latest version.", "Ok"},
  };
  for (const Case& c : cases) {
    g.store().setInt("is_korean", c.language);
    server.answer(answerText(c.latest));
    start();
    auto* prompt = dynamic_cast<ToastBox*>(popup(MainScene::kUpdateTag));
    if (c.message.empty()) {
      EXPECT_EQ(prompt, nullptr);
      EXPECT_NE(header(MainScene::kSettingsButton), nullptr);
      continue;
    }
    ASSERT_NE(prompt, nullptr) << c.latest;
    EXPECT_EQ(prompt->getLocalZOrder(), 180);
    EXPECT_EQ(boxTexts(prompt), (Strings{c.message, c.button}));
    EXPECT_EQ(header(MainScene::kSettingsButton), nullptr);
  }
}

TEST_F(MainSceneFlowTest, UpdatePromptButtonOpensTheStoreAndEndsTheApp) {
  server.answer(answerText(2));
  start();
  h.tap(512, 307 - 60);
  EXPECT_EQ(argsOf(*g.bridge, host::Method::ForceUpdateApp).size(), 1u);
  EXPECT_TRUE(h.director().isEnded());
}

TEST_F(MainSceneFlowTest, EventsOneAfterAnotherThenThePromotion) {
  twoEventsAndAPromotion();
  start();
  EXPECT_EQ(eventShown(), "Join e1");
  EXPECT_EQ(countOf("EventAppPopup"), 1);
  EXPECT_EQ(popup(MainScene::kEventTag)->getLocalZOrder(), 180);
  EXPECT_EQ(countOf("AdAppPopup"), 0);
  tapButton(MainScene::kEventTag, 100);
  EXPECT_EQ(eventShown(), "Join e2");
  EXPECT_EQ(countOf("EventAppPopup"), 1);
  EXPECT_EQ(countOf("AdAppPopup"), 0);
  tapButton(MainScene::kEventTag, 100);
  EXPECT_EQ(countOf("EventAppPopup"), 0);
  ASSERT_EQ(countOf("AdAppPopup"), 1);
  EXPECT_EQ(popup(MainScene::kAdAppTag)->getLocalZOrder(), 180);
  EXPECT_TRUE(Util::getInstance()->_eventList.empty());

  tapButton(MainScene::kAdAppTag, 100);
  EXPECT_EQ(countOf("AdAppPopup"), 0);
  ASSERT_TRUE(gametest::TestServer::stepUntil(h, [this] { return server.reports().size() == 4; }));
  Strings reports = server.reports();
  for (std::string& r : reports) r = r.substr(0, r.find(' '));
  EXPECT_EQ(reports, (Strings{"show", "event", "event", "show"}));  // header, 2 events, promo
  const Strings all = server.reports();
  EXPECT_NE(all[1].find("event_name=Event+e1&os=android&package=com.hangul.test&type=show"),
            std::string::npos);
  EXPECT_NE(all[3].find("popup=1&popup_package=com.promo"), std::string::npos);
}

// The answer's pictures are decoded on the picture worker before anything shows them: the
// header and the first event come together, in a frame where neither the event's picture nor
// the header's icons are still being decoded, and the event after it is decoded meanwhile.
TEST_F(MainSceneFlowTest, TheFirstPopupWaitsForItsPictureFromTheWorker) {
  twoEventsAndAPromotion();
  start(false);
  engine::TextureCache& cache = engine::TextureCache::getInstance();
  const std::string first =
      Util::getImagePath(gametest::TestServer::kBase + std::string("/event/event_01.png"));
  const std::string icon =
      Util::getImagePath(gametest::TestServer::kBase + std::string("/icon/home_apps.png"));
  bool overlayGone = false;
  const size_t decodedHere = cache.downloadsDecodedOnMainThread();
  ASSERT_TRUE(gametest::TestServer::stepUntil(h, [&] {
    overlayGone = overlayGone || !popup(MainScene::kLoadingTag);
    const bool shown = popup(MainScene::kEventTag) != nullptr;
    EXPECT_EQ(shown, !scene()->waitingForPictures() && overlayGone);
    EXPECT_EQ(shown, scene()->getChildByTag(MainScene::kHomeAppsButton) != nullptr ||
                         headerMenu()->getChildByTag(MainScene::kHomeAppsButton) != nullptr);
    if (shown) {
      EXPECT_FALSE(cache.decoding(first));
      EXPECT_FALSE(cache.decoding(icon));
    }
    return shown;
  }));
  EXPECT_EQ(eventShown(), "Join e1");
  EXPECT_EQ(cache.downloadsDecodedOnMainThread(), decodedHere);
  h.advance(0.4);  // its pop-in
  cache.waitForPreloads();
  const std::string second =
      Util::getImagePath(gametest::TestServer::kBase + std::string("/event/event_02.png"));
  EXPECT_FALSE(cache.decoding(second));
  tapButton(MainScene::kEventTag, 100);
  EXPECT_EQ(eventShown(), "Join e2");
  EXPECT_EQ(cache.downloadsDecodedOnMainThread(), decodedHere);
}

TEST_F(MainSceneFlowTest, ResumeMovesTheChainOnAfterAnEventPageWasOpened) {
  twoEventsAndAPromotion();
  start();
  // The app comes back while event 1 is on screen: nothing changes.
  scene()->onResume();
  h.advance(0.5);
  EXPECT_EQ(eventShown(), "Join e1");
  EXPECT_EQ(countOf("EventAppPopup"), 1);
  // Its action button opens the page; the host's resume then shows event 2.
  tapButton(MainScene::kEventTag, 10);
  EXPECT_EQ(argsOf(*g.bridge, host::Method::MoveWebView),
            (std::vector<Strings>{{"https://events.example/e1"}}));
  EXPECT_EQ(countOf("EventAppPopup"), 0);
  scene()->onResume();
  h.advance(0.25);
  EXPECT_EQ(countOf("EventAppPopup"), 0);
  h.advance(0.1);
  EXPECT_EQ(eventShown(), "Join e2");
  const Strings reports = server.reports();
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const std::string& r) {
                            return r.find("event_name=Event+e1") != std::string::npos &&
                                   r.find("type=click") != std::string::npos;
                          }),
            1);
}

TEST_F(MainSceneFlowTest, ResumeWithNoEventsRemovesNothingAndChecksThePromotion) {
  server.answer(answerText(1, 1, 1, 1, "/icon/home_apps.png", "", popupJson("com.promo", "N")));
  start();
  tapButton(MainScene::kAdAppTag, 100);
  // Not due again: the showing was recorded.
  scene()->onResume();
  h.advance(0.4);
  EXPECT_EQ(countOf("AdAppPopup"), 0);
  // Due again: the resume shows it.
  g.store().setFloat("interval_popup_time", 0);
  scene()->onResume();
  h.advance(0.4);
  EXPECT_EQ(countOf("AdAppPopup"), 1);
  EXPECT_TRUE(Util::getInstance()->_eventList.empty());
}

TEST_F(MainSceneFlowTest, BackKeyClosesPopupsInOrderThenAsksBeforeLeaving) {
  start();
  h.tap(kSettings.x, kSettings.y);
  ASSERT_NE(popup(MainScene::kOptionTag), nullptr);
  EXPECT_EQ(popup(MainScene::kOptionTag)->getLocalZOrder(), 180);
  g.sounds.clear();
  h.back();
  EXPECT_EQ(popup(MainScene::kOptionTag), nullptr);
  EXPECT_EQ(popup(MainScene::kFinishTag), nullptr);
  EXPECT_TRUE(g.sounds.empty());
  h.back();
  auto* prompt = dynamic_cast<ToastBox*>(popup(MainScene::kFinishTag));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->getName(), "toast");
  EXPECT_EQ(prompt->getLocalZOrder(), 100);
  EXPECT_EQ(prompt->getDelegate(), scene());
  EXPECT_EQ(boxTexts(prompt), (Strings{"이제 그만 놀까요?", "아니요", "네"}));
  h.back();
  EXPECT_EQ(popup(MainScene::kFinishTag), nullptr);
  EXPECT_EQ(Util::getInstance()->_currentToastBox, nullptr);

  // The promotion goes first, and "no" only closes the prompt while "yes" ends the app.
  Util::getInstance()->_popupList = {PopupInfo{0, "com.p", "com.p", "P", "u/", "p.png", 0}};
  scene()->showAppAdPoUp();
  h.tap(kSettings.x, kSettings.y);  // swallowed by the promotion
  h.back();
  EXPECT_EQ(countOf("AdAppPopup"), 0);
  EXPECT_EQ(popup(MainScene::kOptionTag), nullptr);
  h.back();
  h.advance(0.4);
  engine::Node* no = popupButton(MainScene::kFinishTag, 0);
  ASSERT_NE(no, nullptr);
  gametest::tapNode(h, no);
  EXPECT_EQ(popup(MainScene::kFinishTag), nullptr);
  EXPECT_FALSE(h.director().isEnded());
  h.back();
  h.advance(0.4);
  gametest::tapNode(h, popupButton(MainScene::kFinishTag, 1));
  EXPECT_TRUE(h.director().isEnded());
}

TEST_F(MainSceneFlowTest, EnglishExitPrompt) {
  g.store().setInt("is_korean", 0);
  start();
  h.back();
  EXPECT_EQ(boxTexts(popup(MainScene::kFinishTag)),
            (Strings{"Do you want to stop playing?", "No", "Yes"}));
}

TEST_F(MainSceneFlowTest, StartButtonStartsTheCourseOnce) {
  start();
  h.tap(kStart.x, kStart.y);
  EXPECT_FALSE(startButton()->isVisible());
  // The course scene is made at once; what it plays comes after.
  g.sounds.resize(3);
  EXPECT_EQ(g.sounds, (Strings{"audio play sound/ui_base_4.mp3", "effect play game9_1/title.mp3",
                               "audio stop back.mp3"}));
  h.tap(kStart.x, kStart.y);
  h.advance(0.45);
  EXPECT_EQ(h.director().getRunningScene()->getTypeName(), std::string("TransitionFade"));
  h.advance(0.7);
  EXPECT_EQ(gameScenes, 1);
  EXPECT_EQ(mainScene, nullptr);
}

// The opening is built with the course scene, in the press's frame, and keeps its timeline
// from there through the fade that brings it in.
TEST_F(MainSceneFlowTest, TheOpeningThroughTheStartButtonsFadeKeepsItsTimeline) {
  start();
  h.touchDown(kStart.x, kStart.y);
  h.step();
  h.touchUp(kStart.x, kStart.y);
  const double t0 = h.time();
  ASSERT_NE(std::find(g.sounds.begin(), g.sounds.end(), "music play sound/korean_intro.mp3"),
            g.sounds.end());
  g.sounds.clear();
  auto course = [this] {
    const auto all = h.findAll<GameKorean>();
    return engine::testing::required(all.empty() ? nullptr : all.front(), "the course scene");
  };
  auto picture = [this] {
    return engine::testing::required(h.findByName<engine::MenuItem>("start"), "the start picture");
  };
  h.advance(t0 + 0.98 - h.time());
  EXPECT_FALSE(picture()->isEnabled());
  EXPECT_TRUE(course()->_isLock);
  h.advance(t0 + 1.02 - h.time());
  EXPECT_TRUE(picture()->isEnabled());
  EXPECT_FALSE(course()->_isLock) << "the back key works";
  EXPECT_EQ(picture()->getParent()->getOpacity(), 255);
  h.advance(t0 + 1.98 - h.time());
  EXPECT_TRUE(g.sounds.empty());
  h.advance(t0 + 2.02 - h.time());
  EXPECT_EQ(g.sounds, Strings{"audio play game9_1/narr_op.mp3"});
}

TEST_F(MainSceneFlowTest, HeaderButtons) {
  start();
  g.sounds.clear();
  gametest::tapNode(h, header(MainScene::kHomeAppsButton));
  EXPECT_EQ(argsOf(*g.bridge, host::Method::MoveAppStore),
            (std::vector<Strings>{{"com.more.apps"}}));
  ASSERT_TRUE(gametest::TestServer::stepUntil(h, [this] { return server.reports().size() == 2; }));
  EXPECT_EQ(server.reports().back(),
            "click banner=0&click_package=com.more.apps&country=korean&home=1&list=0&os=android&"
            "package=com.hangul.test&popup=0&language=korean");
  gametest::tapNode(h, header(MainScene::kYoutubeButton));
  EXPECT_EQ(argsOf(*g.bridge, host::Method::MoveYoutube),
            (std::vector<Strings>{{"https://video.example/channel"}}));
  EXPECT_EQ(g.sounds, Strings(2, "audio play sound/ui_base_2.mp3"));

  // Settings: the privacy page twice, in the app's language, and the popup stays.
  gametest::tapNode(h, header(MainScene::kSettingsButton));
  ASSERT_NE(popup(MainScene::kOptionTag), nullptr);
  const Vec2 privacy(512 - 359 + 351, 307 - 173 + 99);
  h.tap(privacy.x, privacy.y);
  g.store().setInt("is_korean", 0);
  h.tap(privacy.x, privacy.y);
  EXPECT_NE(popup(MainScene::kOptionTag), nullptr);
  const host::AppConfig& config = host::appConfig();
  EXPECT_EQ(argsOf(*g.bridge, host::Method::ShowWebView),
            (std::vector<Strings>{{config.privacyPage(true)}, {config.privacyPage(false)}}));
}

TEST_F(MainSceneFlowTest, AutoplayClosesEveryPopupThenStartsTheCourse) {
  twoEventsAndAPromotion();
  start(false);
  h.back();  // the exit prompt over the loading overlay
  Strings pressed;
  // While the answer is on its way the gesture waits: give the HTTP worker real time then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int turn = 0; turn < 40 && gameScenes == 0 && std::chrono::steady_clock::now() < deadline;
       ++turn) {
    const AutoplayGesture gesture = scene() ? scene()->autoplayGesture({}) : AutoplayGesture{};
    if (gesture.kind != AutoplayGesture::Kind::Tap) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --turn;
    }
    if (gesture.kind == AutoplayGesture::Kind::Tap) {
      std::string what = "start";
      int top = -1;
      for (int tag : {104, 105, 103}) {
        const engine::Node* shown = popup(tag);
        if (shown && shown->getLocalZOrder() > top) {
          top = shown->getLocalZOrder();
          what = std::to_string(tag);
        }
      }
      if (popup(2)) what = "through the loading overlay";
      pressed.push_back(what);
      h.tap(gesture.path[0].x, gesture.path[0].y);
    }
    h.advance(0.5);
  }
  // The prompt opened during the loading came above it, so it is answered first.
  EXPECT_EQ(pressed, (Strings{"104", "105", "105", "103", "start"}));
  EXPECT_EQ(gameScenes, 1);
  EXPECT_FALSE(h.director().isEnded());
}

TEST_F(MainSceneFlowTest, BackFromTheCourseTheMenuAsksAgainAndHiddenEventsStayHidden) {
  twoEventsAndAPromotion();
  start();
  tapButton(MainScene::kEventTag, 100);
  tapButton(MainScene::kEventTag, 100);
  tapButton(MainScene::kAdAppTag, 100);
  h.tap(kStart.x, kStart.y);
  h.advance(1.2);
  ASSERT_EQ(gameScenes, 1);

  start();  // the course's way home builds a new screen
  const Strings requests = server.requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.find("/main/init/v2") != r.npos; }),
            2);
  EXPECT_NE(header(MainScene::kSettingsButton), nullptr);
  EXPECT_EQ(countOf("EventAppPopup"), 0);  // both hidden until a day after the server's time
  EXPECT_EQ(countOf("AdAppPopup"), 0);     // shown at this server time already
  EXPECT_TRUE(startButton()->isVisible());
}

// The development server's own answer, as it gives it at server time `nowMs`.
std::string developmentAnswer(int64_t nowMs) {
  std::string text = engine::FileUtils::getInstance().readText(
      std::string(HANGUL_SOURCE_DIR) + "/content/server/answers/normal/korean.json");
  for (size_t at; (at = text.find("{server}")) != std::string::npos;) {
    text.replace(at, 8, gametest::TestServer::kBase);
  }
  const size_t time = text.find("\"time\": 0");
  EXPECT_NE(time, std::string::npos);
  return text.replace(time, 9, "\"time\": " + std::to_string(nowMs));
}

// Events closed on the development server's answer stay away for the rest of the run and at
// the next start, and each comes back once its own interval (a day, three days) is over.
TEST_F(MainSceneFlowTest, ClosedEventsOfTheDevelopmentServerStayAwayForTheirIntervals) {
  const int64_t closed = 1767000000000;
  constexpr int64_t kMinute = 60'000, kDay = 24 * 60 * kMinute;
  auto shown = [this] {
    const Strings reports = server.reports();
    return static_cast<size_t>(std::count_if(reports.begin(), reports.end(), [](const auto& r) {
      return r.rfind("event ", 0) == 0 && r.find("type=show") != r.npos;
    }));
  };
  server.answer(developmentAnswer(closed));
  start();
  tapButton(MainScene::kEventTag, 100);
  tapButton(MainScene::kEventTag, 100);
  ASSERT_EQ(shown(), 2u);
  struct Visit {
    const char* when;
    int64_t at;
    int events;
  } visits[] = {
      {"back from the course, ten minutes later", closed + 10 * kMinute, 0},
      {"the next start, an hour later", closed + 60 * kMinute, 0},
      {"the next day", closed + kDay + 10 * kMinute, 1},
      {"four days later", closed + 4 * kDay, 2},
  };
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.when);
    server.answer(developmentAnswer(v.at));
    const size_t before = shown();
    start();
    EXPECT_EQ(countOf("EventAppPopup"), v.events ? 1 : 0);
    for (int i = 0; i < v.events; ++i) tapButton(MainScene::kEventTag, 100);
    EXPECT_EQ(shown() - before, static_cast<size_t>(v.events));
  }
}

// The home screen asked again (the course's way home) while the server misbehaves: a broken
// answer leaves the last good one in force and the child plays on; a failed one brings the
// notice over the start button.
TEST_F(MainSceneFlowTest, AFaultOnALaterVisitAfterAGoodAnswer) {
  struct Case {
    const char* answer;
    int status;
    bool playsOn;
  };
  const Case cases[] = {
      {R"({"status_info": {"active": 0)", 200, true},  // not JSON: nothing of it is read
      {"oops", 500, false},
      {"{}", 200, false},  // too short to be an answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    server.answer(answerText());
    start();
    ASSERT_NE(header(MainScene::kSettingsButton), nullptr);
    server.answer(c.answer, c.status);
    const int before = gameScenes;
    start();
    EXPECT_EQ(popup(MainScene::kLoadingTag), nullptr);
    EXPECT_EQ(h.findAll<CommonPopup>().size(), c.playsOn ? 0u : 1u);
    EXPECT_EQ(popup(MainScene::kNetworkErrorTag) != nullptr, !c.playsOn);
    h.tap(kStart.x, kStart.y);
    h.advance(1.2);
    EXPECT_EQ(gameScenes - before, c.playsOn ? 1 : 0);
  }
}

// A child's double tap: two presses before the next frame, on every button that adds or
// removes a popup. Never two of a popup, never a popup of a screen that has gone.
TEST_F(MainSceneFlowTest, DoubleTapsAddNoPopupTwice) {
  twoEventsAndAPromotion();
  start();
  // Event close: the next event comes once, then it waits for its own close.
  gametest::doubleTapInOneFrame(h, gametest::centreOf(popupButton(105, 100)).x,
                                gametest::centreOf(popupButton(105, 100)).y);
  EXPECT_EQ(countOf("EventAppPopup"), 1);
  EXPECT_EQ(Util::getInstance()->_eventList.size(), 1u);
  h.advance(0.4);
  const Vec2 close = gametest::centreOf(popupButton(105, 100));
  gametest::doubleTapInOneFrame(h, close.x, close.y);
  EXPECT_EQ(countOf("EventAppPopup"), 0);
  EXPECT_EQ(countOf("AdAppPopup"), 1);
  h.advance(0.4);
  const Vec2 promoClose = gametest::centreOf(popupButton(103, 100));
  gametest::doubleTapInOneFrame(h, promoClose.x, promoClose.y);
  EXPECT_EQ(countOf("AdAppPopup"), 0);

  // Settings, then its close button, then settings again in one frame.
  gametest::doubleTapInOneFrame(h, kSettings.x, kSettings.y);
  EXPECT_EQ(countOf("OptionPopup"), 1);
  h.advance(0.1);
  const Vec2 optionClose = gametest::centreOf(popupButton(100, 100));
  h.tap(optionClose.x, optionClose.y);
  EXPECT_EQ(countOf("OptionPopup"), 0);
  h.touchDown(optionClose.x, optionClose.y);
  h.touchUp(optionClose.x, optionClose.y);
  h.touchDown(kSettings.x, kSettings.y);
  h.touchUp(kSettings.x, kSettings.y);
  h.touchDown(kSettings.x, kSettings.y);
  h.touchUp(kSettings.x, kSettings.y);
  h.step();
  EXPECT_EQ(countOf("OptionPopup"), 1);
  h.back();

  // Back twice in one frame: the prompt opens and closes; "no" and back in one frame.
  engine::Input::back();
  engine::Input::back();
  h.step();
  EXPECT_EQ(countOf("ToastBox"), 0);
  h.back();
  h.advance(0.4);
  const Vec2 no = gametest::centreOf(popupButton(104, 0));
  h.touchDown(no.x, no.y);
  h.touchUp(no.x, no.y);
  engine::Input::back();
  h.step();
  EXPECT_EQ(countOf("ToastBox"), 1);
  h.back();

  // Start, twice in one frame, then again during the fade.
  gametest::doubleTapInOneFrame(h, kStart.x, kStart.y);
  h.advance(0.3);
  h.tap(kStart.x, kStart.y);
  h.advance(1.0);
  EXPECT_EQ(gameScenes, 1);
}

}  // namespace

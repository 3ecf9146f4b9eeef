// Pause and exit: the exit question from the option button or the back key, the freeze after
// its pop-in, resume and the way back to the main menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "Classes/course/GameKorean.h"
#include "Classes/menu/MainScene.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

// Runs the course scene, opens its exit question by the back key, the option button or a direct
// call, and follows both answers. The question is a ToastBox child of the game with tag 9180.
// While it pops in the game still runs, and once that is over the game is paused in the scheduler,
// so the tests look on both sides of that moment. Answering no must undo the pause and the popup
// flag, while answering yes must end the course and its sounds.
struct Game : gametest::CourseScene {
  ToastBox* box() const { return dynamic_cast<ToastBox*>(game->getChildByTag(9180)); }
  // The box's button of that index, where a finger would press it.
  engine::Vec2 button(int index) const {
    // The tag alone is not enough, since another menu item in the scene may carry the same index.
    // Walking up the parents accepts only an item that sits inside the box.
    for (engine::Node* item : h.findAllByType("MenuItemImage")) {
      if (item->getTag() != index) continue;
      for (engine::Node* n = item; n; n = n->getParent()) {
        if (n == box()) return h.worldPosition(item);
      }
    }
    // Records a failure without stopping the test, which goes on with the origin as the position.
    ADD_FAILURE() << "no button " << index;
    return {};
  }
  bool frozen() const { return h.director().getScheduler()->isTargetPaused(game); }
};

TEST(ExitQuestion, BackKeyInTheFirstSecondDoesNothingThenOpensAndClosesIt) {
  Game c;
  c.h.advance(0.5);
  c.h.back();
  EXPECT_EQ(c.box(), nullptr);
  c.h.advance(0.6);
  // Called for its side effect: it moves the mark past the opening sounds, so the next call
  // returns what the back key caused.
  c.newSounds();
  c.h.back();
  ToastBox* box = c.box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getLocalZOrder(), 100);
  EXPECT_TRUE(c.game->_isPopup);
  EXPECT_FALSE(c.game->_optionMenu->isEnabled());
  EXPECT_EQ(c.newSounds(),
            (std::vector<std::string>{"audio play sound/ui_base_1.mp3", "effect pauseAll",
                                      "music pause sound/korean_intro.mp3", "audio pauseAll"}));
  // The game must keep running here, or the pop-in could not finish.
  EXPECT_FALSE(c.frozen());
  c.h.advance(0.35);
  EXPECT_TRUE(c.frozen()) << "frozen once the pop-in is over";

  c.h.back();
  EXPECT_EQ(c.box(), nullptr);
  EXPECT_FALSE(c.game->_isPopup);
  EXPECT_FALSE(c.frozen());
  EXPECT_TRUE(c.game->_optionMenu->isEnabled());
  const auto s = c.newSounds();
  // Entries that resume paused players may be in the list as well, so only those that start a
  // sound are counted.
  EXPECT_EQ(std::count_if(s.begin(), s.end(),
                          [](const std::string& l) { return l.find("audio play") == 0; }),
            1);
  EXPECT_EQ(s.front(), "audio play sound/ui_base_2.mp3") << "only the resume click";
}

TEST(ExitQuestion, TextsInTheLanguageOfTheApp) {
  struct Case {
    int isKorean;
    const char* message;
    const char* no;
    const char* yes;
  };
  const Case cases[] = {
      {1, "놀이를 그만하고 처음 화면으로 갈까요?", "계속하기", "그만하기"},
      {0, "Stop playing and go back to the home screen?", "Keep playing", "Stop"},
  };
  for (const Case& k : cases) {
    Game c;
    // Written after the scene was created, so the question has to pick its language when it opens.
    GameState::store().setInt("is_korean", k.isKorean);
    // The direct call opens the question at time 0, when the back key would still be ignored.
    c.game->menuStopCallback(nullptr);
    std::vector<std::string> texts;
    for (auto* label : c.h.findAll<engine::Label>()) texts.push_back(label->getString());
    for (const char* want : {k.message, k.no, k.yes}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    }
  }
}

TEST(ExitQuestion, AutoplayAnswersNoOnceTheQuestionIsFullyShown) {
  Game c;
  c.h.advance(1.1);
  c.game->menuStopCallback(nullptr);
  EXPECT_EQ(c.game->autoplayGesture({}).kind, AutoplayGesture::Kind::Wait) << "popping in";
  c.h.advance(0.35);
  // The gesture must aim at button 0, which keeps playing. Its point is then really tapped, to
  // show that it hits.
  const AutoplayGesture no = c.game->autoplayGesture({});
  ASSERT_EQ(no.kind, AutoplayGesture::Kind::Tap);
  EXPECT_NEAR(no.path[0].x, c.button(0).x, 1);
  c.h.tap(no.path[0].x, no.path[0].y);
  EXPECT_EQ(c.box(), nullptr);
  EXPECT_FALSE(c.game->_isPopup);
  EXPECT_FALSE(c.frozen());
  EXPECT_EQ(c.game->autoplayGesture({}).kind, AutoplayGesture::Kind::Tap) << "then start";
}

TEST(ExitQuestion, ASceneLeftWithoutExitingLeavesNoDanglingCurrentGame) {
  Game c;
  ASSERT_EQ(Util::getInstance()->_currentGame, c.game);
  c.h.run(engine::Scene::create());  // replaced by something else, as a host could
  // The pointer must be cleared when the scene goes away by any route, or it would point at a
  // deleted game.
  c.h.step(2);
  EXPECT_EQ(Util::getInstance()->_currentGame, nullptr);
}

TEST(ExitQuestion, AKeyTheTableLacksTakesTheShippedWording) {
  // Just one of the three texts is in the table, so the fallback has to work for each key and not
  // for the table as a whole.
  const StringTable partial = {{"no", "아니"}};
  const auto ko = GameScene::exitQuestionTexts(partial, true);
  EXPECT_EQ(ko.message, "놀이를 그만하고 처음 화면으로 갈까요?");
  EXPECT_EQ(ko.no, "아니");
  EXPECT_EQ(ko.yes, "그만하기");
  const auto en = GameScene::exitQuestionTexts({}, false);
  EXPECT_EQ(en.message, "Stop playing and go back to the home screen?");
  EXPECT_EQ(en.no, "Keep playing");
  EXPECT_EQ(en.yes, "Stop");
}

TEST(ExitQuestion, TheFirstButtonBeforeThePopInEndsLeavesNothingFrozen) {
  Game c;
  c.h.advance(1.1);
  c.h.tap(965, 555);  // the option button is still off during the opening
  EXPECT_EQ(c.box(), nullptr);
  c.game->menuStopCallback(nullptr);
  c.h.advance(0.1);
  // Pressed 0.1 s into the pop-in, while the freeze is still to come, so closing the box must
  // cancel it as well.
  c.h.tap(c.button(0).x, c.button(0).y);
  EXPECT_EQ(c.box(), nullptr);
  // Passes the moment the freeze would have come and reaches about 2.2 s, beyond the start of the
  // narration.
  c.h.advance(1);
  EXPECT_FALSE(c.frozen());
  EXPECT_FALSE(c.game->_isPopup);
  // The opening goes on: its narration starts at 2 s.
  const auto& s = c.g.sounds;
  EXPECT_NE(std::find(s.begin(), s.end(), "audio play game9_1/narr_op.mp3"), s.end());
}

TEST(ExitQuestion, TheOptionButtonOpensItOnceAndTheSecondButtonLeavesForTheMainMenu) {
  Game c;
  c.h.advance(1.1);
  c.h.tap(512, 307);
  c.h.advance(1.5);  // the course runs: the first story page
  ASSERT_TRUE(c.game->_optionMenu->isEnabled());
  c.h.tap(965, 555);
  ASSERT_NE(c.box(), nullptr);
  // The same spot again, now with the question open.
  c.h.tap(965, 555);
  c.game->menuStopCallback(nullptr);  // a second request does nothing
  EXPECT_EQ(c.h.findAll<ToastBox>().size(), 1u);
  c.h.advance(0.4);
  ASSERT_TRUE(c.frozen());
  // Whatever the course played must be silent once the main menu is built.
  std::set<std::string> played;
  for (const std::string& line : c.g.sounds) {
    // "audio play " has 11 characters, so what is left is the file name.
    if (line.rfind("audio play ", 0) == 0) played.insert(line.substr(11));
  }
  c.h.tap(c.button(1).x, c.button(1).y);
  // Checked right after the tap, before the main menu has had time to appear.
  EXPECT_EQ(Util::getInstance()->_currentGame, nullptr);
  EXPECT_NE(engine::Audio::music().getFile(), "sound/korean_intro.mp3");
  c.h.advance(1.1);
  engine::Scene* shown = c.h.shownScene();
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown->getChildren().at(0)->getTypeName(), "MainScene");
  // Tries the player ids from 1 to 499 and asks each for its file. A menu sound would fail too if
  // it used a file the course had played.
  for (int id = 1; id < 500; ++id) {
    const std::string file = engine::Audio::player().getFile(id);
    EXPECT_EQ(played.count(file), 0u) << file << " still plays";
  }
}

}  // namespace

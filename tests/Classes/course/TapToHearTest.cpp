// Hearing it again: a tap on a story page's text, on game A's picture or a tile it picks up, on
// a game B word button or on game C's phrase says it, through the id-based player; with
// "tap_to_hear" off those taps do what they did before (nothing to hear).

#include <gtest/gtest.h>

#include <string>

#include "../support/AppSwitch.h"
#include "Classes/course/KoreanGameA.h"
#include "Classes/course/KoreanGameB.h"
#include "Classes/course/KoreanGameC.h"
#include "Classes/course/KoreanStory.h"
#include "FixedSeedClock.h"
#include "MiniGameTestSupport.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::Vec2;

class TapToHear : public minigametest::MiniGameTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool on() const { return GetParam(); }
  // Every file the tap should have said exists in the asset folder.
  void expectSaid(const std::string& file, size_t times = 1) {
    EXPECT_TRUE(engine::FileUtils::getInstance().exists(file)) << file;
    EXPECT_EQ(playedCount(file), on() ? times : 0) << file;
  }
  void tap(const Vec2& p) { h.tap(p.x, p.y); }

  gametest::AppSwitch tapToHear{&host::AppConfig::tapToHear, GetParam()};
  gametest::FixedSeedClock seedClock;
};

// A point of the page's text that no friend is near now, so that only the text can take it.
bool textPointNoFriendTakes(KoreanStory* story, Vec2* point) {
  for (engine::Node* node : story->_bgLayer->getChildren()) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label) continue;
    const engine::Rect box = label->getBoundingBox();
    for (float x = box.getMinX() + 4; x < box.getMaxX(); x += 8) {
      const Vec2 p(x, box.getMidY());
      bool free = true;
      for (size_t i = 0; i < story->_charAni.size(); ++i) {
        free = free && story->_charAni[i]->getPosition().distance(p) > story->_charInfo[i].range;
      }
      if (free) {
        *point = p;
        return true;
      }
    }
  }
  return false;
}

TEST_P(TapToHear, AStoryPageSaysItsTextAgainAndEndsAfterTheLastNarration) {
  // A friend in reach of a tap on the text takes it first: page 6 leaves room between them.
  KoreanStory* story = run(KoreanStory::createLayer("game9_1/", 6, 1));
  const std::string narration = story->_narrSndPath;
  Vec2 point;
  const auto tapText = [&] {
    ASSERT_TRUE(textPointNoFriendTakes(story, &point));
    tap(point);
  };

  tapText();  // while the narration plays: nothing new
  EXPECT_EQ(playedCount(narration), 1u);
  while (engine::Audio::player().activeCount() > 0) h.step();
  const double firstEnd = h.time();
  h.advance(2.0);
  tapText();
  EXPECT_EQ(playedCount(narration), on() ? 2u : 1u);
  if (!on()) {
    h.advance(0.6);
    ASSERT_EQ(recorder.endTimes.size(), 1u);
    EXPECT_NEAR(recorder.endTimes[0] - firstEnd, 2.5, 1.5 / 60);
    return;
  }
  h.advance(1.0);
  tapText();  // the second narration plays
  EXPECT_EQ(playedCount(narration), 2u);
  EXPECT_TRUE(recorder.ends.empty());
  while (engine::Audio::player().activeCount() > 0) h.step();
  const double lastEnd = h.time();
  h.advance(2.6);
  ASSERT_EQ(recorder.endTimes.size(), 1u);
  EXPECT_NEAR(recorder.endTimes[0] - lastEnd, 2.5, 1.5 / 60);
}

TEST_P(TapToHear, GameASaysItsWordOnThePictureAndTheSyllableOfATilePickedUp) {
  auto* game = run(KoreanGameA::createLayer("game9_1/A/", 1, 1, 0));
  h.advance(1.1);
  engine::Node* picture = h.find("spr");
  ASSERT_NE(picture, nullptr);
  tap(h.worldPosition(picture));
  // The word's sound is the one the right tile plays.
  const std::string word = [&] {
    for (const std::string& f : played()) {
      if (f.find("/2_a_1_") != std::string::npos) return f;
    }
    return std::string("game9_1/A/2_a_1_?.mp3");
  }();
  if (on()) expectSaid(word);
  for (engine::Sprite* tile : game->items()) {
    const std::string syllable = tile->getChildByName<engine::Label>("label")->getString();
    const Vec2 at = h.worldPosition(tile);
    h.touchDown(at.x, at.y);
    h.step();
    h.touchUp(at.x, at.y);
    h.advance(0.5);  // it flies home
    expectSaid(game->syllableSound(syllable));
  }
  EXPECT_EQ(playedCount("sound/snd_click.mp3"), 4u);
}

TEST_P(TapToHear, GameBSaysTheWordOfEveryButtonDistractorsIncluded) {
  auto* game = run(KoreanGameB::createLayer("game9_1/B/", 1, 1));
  h.advance(1.1);
  for (engine::MenuItemImage* button : game->wordButtons()) {
    g.sounds.clear();
    tap(h.worldPosition(button));
    h.advance(1.2);  // the hint's pulse ends and the button takes taps again
    const std::string sound = button->getUserString();
    EXPECT_NE(sound.find("game9_1/B/"), std::string::npos) << button->getName();
    expectSaid(sound);
  }
}

TEST_P(TapToHear, GameCSaysThePhrase) {
  auto* game = run(KoreanGameC::createLayer("game9_1/C/", 1, 1));
  h.step();
  engine::Node* phrase = h.find("text");
  ASSERT_NE(phrase, nullptr);
  tap(h.worldPosition(phrase));
  std::string said;
  for (const std::string& f : played()) {
    if (f.rfind("game9_1/C/2_c_1_", 0) == 0 && f.find("_0") == std::string::npos) said = f;
  }
  if (on()) {
    ASSERT_FALSE(said.empty());
    expectSaid(said);
  } else {
    EXPECT_TRUE(said.empty()) << said;
  }
  EXPECT_TRUE(game->_isPlay);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, TapToHear, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "On" : "Off";
                         });

}  // namespace

// Game A played through the harness on virtual time: the boxes and tiles of a word, dragging
// with the 100-point snap, crossed and locked tiles, the praise sounds, the end after the last
// celebration, and data that cannot be played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../LogCapture.h"
#include "Classes/course/KoreanGameA.h"
#include "MiniGameTestSupport.h"
#include "engine/scene/Label.h"

namespace {

using engine::Vec2;

// The tests drive a running game with touches and read the outcome from its tiles, the recorded
// sounds, the log and the recorded ends. `start` makes the layer and lets time pass until play is
// open, because drags made before that would not be taken. `solveWord` then drops a right tile on
// the empty box, and the test itself advances the clock through the cheer to the next word. Tiles
// are told apart by tag: 1 for a right syllable, -1 for a wrong one.
const std::string kA = "game9_1/A/";

class GameA : public minigametest::MiniGameTest {
 protected:
  // The course index is fixed at 1, so the default play reads 2-A-1 and its word sounds begin with
  // 2_a_1.
  KoreanGameA* start(const std::string& path = kA, int playNo = 1, int charIdx = 0) {
    game = run(KoreanGameA::createLayer(path, 1, playNo, charIdx));
    h.advance(1.1);  // the word fades in, then play opens
    return game;
  }

  std::vector<engine::Sprite*> tilesTagged(int tag) const {
    std::vector<engine::Sprite*> out;
    for (engine::Sprite* tile : game->items()) {
      if (tile->getTag() == tag) out.push_back(tile);
    }
    return out;
  }

  // Drags the first right tile into the empty box and waits until the next word is playable.
  void solveWord() { drag(tilesTagged(1).at(0)->getPosition(), game->answerBox()->getPosition()); }

  // Crosses are found by their picture anywhere in the scene, so the count does not depend on
  // which node holds them.
  size_t crosses() const {
    return h
        .findAll([](engine::Node* n) {
          auto* s = dynamic_cast<engine::Sprite*>(n);
          return s && s->getResourceName() == "x.png";
        })
        .size();
  }

  KoreanGameA* game = nullptr;
};

TEST_F(GameA, AOneBoxWordIsItsOwnEmptyBoxAndTwoRightTilesBothCount) {
  gametest::ActivityFolder folder(
      "game9_1/A",
      {{"data.json", R"({"2-A-1": [[{"correct": "나", "list": ["나", "다", "나", "라"]}]]})"}});
  start(folder.path());
  ASSERT_EQ(game->boxes().size(), 1u);
  EXPECT_EQ(game->answerBox(), game->boxes()[0]);
  EXPECT_EQ(game->answerBox()->getPositionX(), 669);
  // The empty box already carries its syllable in a hidden label, which a right drop reveals.
  EXPECT_FALSE(game->answerBox()->getChildByName("label")->isVisible());
  const auto right = tilesTagged(1);
  // 나 is listed twice, so two of the four tiles are tagged as right.
  ASSERT_EQ(right.size(), 2u);

  // The second right tile completes the word as well.
  drag(right[1]->getPosition(), game->answerBox()->getPosition());
  EXPECT_FALSE(right[1]->isVisible());
  EXPECT_FALSE(game->_isPlay);
  EXPECT_TRUE(game->answerBox()->getChildByName("label")->isVisible());
  // Word sounds come from the activity's own folder, praise sounds from the shared one; hence the
  // two different prefixes.
  EXPECT_EQ(playedCount(folder.path() + "2_a_1_1.mp3"), 1u);
  EXPECT_EQ(playedCount("game9_1/sound/nyara_smile.mp3"), 1u);
}

TEST_F(GameA, AReleaseAwayFromTheBoxSendsTheTileHomeToBePickedAgain) {
  start();
  engine::Sprite* tile = game->items()[0];
  const Vec2 home = tile->getPosition();
  // 101 points beside the empty box: not "ani", so no judgement.
  const Vec2 beside = game->answerBox()->getPosition() + Vec2(101, 0);
  drag(home, beside);
  EXPECT_EQ(tile->getName(), "back");
  // Refused while it flies: nothing follows this touch.
  engine::Sprite* other = game->items()[1];
  // "Other" stands at (406, 58.5). Had the touch been taken, the move to (300, 300) would have
  // carried it away.
  h.touchDown(other->getPositionX(), other->getPositionY());
  h.touchMove(300, 300);
  h.touchUp(300, 300);
  EXPECT_EQ(other->getPosition(), Vec2(406, 614 - 555.5f));
  h.advance(0.5);
  EXPECT_EQ(tile->getPosition(), home);
  EXPECT_EQ(tile->getName(), "normal");
  EXPECT_EQ(crosses(), 0u);
  // Neither a cross nor a cry: a drop outside the snap range is not a mistake.
  EXPECT_EQ(playedCount("game9_1/sound/nyara_cry.mp3"), 0u);

  h.touchDown(home.x, home.y);
  h.touchMove(500, 300);
  h.step();
  EXPECT_EQ(tile->getPosition(), Vec2(500, 300));
  // A held tile is enlarged to 1.2, which shows that the tile was really picked up again after
  // flying home.
  EXPECT_EQ(tile->getScale(), 1.2f);
}

TEST_F(GameA, AWrongTileIsCrossedAndLockedForTheWordTheOthersAreNot) {
  start();
  engine::Sprite* wrong = tilesTagged(-1).at(0);
  const Vec2 home = wrong->getPosition();
  drag(home, game->answerBox()->getPosition());
  EXPECT_EQ(playedCount("game9_1/sound/nyara_cry.mp3"), 1u);
  // Animation "2" on track 2 is the reaction to a wrong tile; the cheer for a right one is read
  // from track 3.
  EXPECT_EQ(game->character()->getTrackAnimationNames().at(2), "2");
  // The tile needs time to fly home before it is named "fail", greyed and crossed.
  h.advance(0.5);
  EXPECT_EQ(wrong->getName(), "fail");
  EXPECT_EQ(wrong->getOpacity(), 150);
  EXPECT_EQ(wrong->getChildByName("label")->getOpacity(), 150);
  EXPECT_EQ(crosses(), 1u);
  EXPECT_EQ(playedCount("sound/game_base_6.mp3"), 1u);

  // Cleared so that the click of the first drag does not count below: the locked tile must add
  // none, the next tile exactly one.
  g.sounds.clear();
  drag(home, Vec2(500, 300));
  EXPECT_EQ(wrong->getPosition(), home);
  EXPECT_EQ(playedCount("sound/snd_click.mp3"), 0u);

  // A word may list its right syllable more than once and so leave a single wrong tile; a right
  // tile then serves, since it must be free as well.
  engine::Sprite* other = tilesTagged(-1).size() > 1 ? tilesTagged(-1)[1] : tilesTagged(1)[0];
  h.touchDown(other->getPositionX(), other->getPositionY());
  h.touchMove(500, 300);
  h.step();
  EXPECT_EQ(other->getPosition(), Vec2(500, 300));
  EXPECT_EQ(playedCount("sound/snd_click.mp3"), 1u);
}

TEST_F(GameA, ASecondFingerIsIgnored) {
  start();
  engine::Sprite* tile = game->items()[0];
  const Vec2 home = tile->getPosition();
  // The last argument is the finger; 1 is the second one, and it must not lift a tile even when no
  // first finger is down.
  h.touchDown(home.x, home.y, 1);
  h.touchMove(500, 300, 1);
  h.step();
  EXPECT_EQ(tile->getPosition(), home);
  EXPECT_TRUE(played().empty() || playedCount("sound/snd_click.mp3") == 0);
}

TEST_F(GameA, FiveWordsPraiseInTurnAndTheLastEndsAfterItsSecondCheer) {
  start();
  std::vector<std::string> praise;
  for (int word = 0; word < 5; ++word) {
    // Without clearing, the praise of earlier words would be collected again on each round.
    g.sounds.clear();
    solveWord();
    for (const std::string& f : played()) {
      if (f == "game9_1/sound/nyara_smile.mp3") praise.push_back("smile");
      if (f == "game9_1/sound/nyara_yaho.mp3") praise.push_back("yaho");
    }
    if (word < 4) {
      EXPECT_TRUE(recorder.ends.empty());
      // Two loops of the cheer, then 2.2 s for the old word to leave and the next to open. A loop
      // of 1 s would make this 4.2 s.
      h.advance(game->character()->getCurrent(3)->getAnimationDuration() * 2 + 2.2);
      EXPECT_TRUE(game->_isPlay) << "word " << word;
    }
  }
  // The praise alternates from "smile" on, so five words give three smiles and two yahos.
  EXPECT_EQ(praise, (std::vector<std::string>{"smile", "yaho", "smile", "yaho", "smile"}));

  // The last word: two loops of "3", then the end; the word is not faded out.
  const double cheerStart = h.time();
  const float loop = game->character()->getCurrent(3)->getAnimationDuration();
  // Stops 0.1 s before the second loop is over; the 0.2 s below then lead 0.1 s past it, which
  // pins the end between the two checks.
  h.advance(loop * 2 - 0.1);
  EXPECT_TRUE(recorder.ends.empty());
  h.advance(0.2);
  ASSERT_EQ(recorder.ends.size(), 1u);
  EXPECT_EQ(recorder.ends[0], game);
  EXPECT_NEAR(recorder.endTimes[0] - cheerStart, loop * 2, 0.05);
  EXPECT_EQ(game->boxes()[0]->getOpacity(), 255);
  // More time must not report a second end.
  h.advance(3);
  EXPECT_EQ(recorder.ends.size(), 1u);
}

TEST_F(GameA, EachCharacterIndexShowsItsCharacter) {
  const std::vector<std::string> names = {"nyara", "dodam", "bamsi", "gomu", "halla"};
  for (int i = 0; i < 5; ++i) {
    // The character is set up by `createLayer` already, so these layers are checked without being
    // run.
    KoreanGameA* a = KoreanGameA::createLayer(kA, 1, 1, i);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->character()->getName(), names[i]);
    EXPECT_TRUE(a->character()->hasSkeleton()) << names[i];
  }
}

TEST_F(GameA, AutoplayFillsEveryWordAndEnds) {
  start(kA, 2, 1);
  ASSERT_TRUE(autoplay(game, 60));
  for (int word = 1; word <= 5; ++word) {
    EXPECT_EQ(playedCount(kA + "2_a_2_" + std::to_string(word) + ".mp3"), 1u) << word;
  }
  // No cry means that autoplay, left at its default, dropped no wrong tile.
  EXPECT_EQ(playedCount("game9_1/sound/dodam_cry.mp3"), 0u);
  EXPECT_EQ(assetTrouble(), std::vector<std::string>{});
}

TEST_F(GameA, AutoplayMistakesCrossWrongTilesOut) {
  start();
  // The 0.5 makes autoplay drop wrong tiles on the way as well.
  ASSERT_TRUE(autoplay(game, 80, 0.5f));
  // Every picture, sheet, skeleton, animation and sound the play opened is there.
  EXPECT_EQ(assetTrouble(), std::vector<std::string>{});
  EXPECT_GT(playedCount("game9_1/sound/nyara_cry.mp3"), 0u);
  // Each wrong drop gives one cry and one crossing sound, so the two counts must agree however
  // many mistakes were made.
  EXPECT_EQ(playedCount("game9_1/sound/nyara_cry.mp3"), playedCount("sound/game_base_6.mp3"));
  // A mistake does not complete a word: its sound is still heard exactly once.
  for (int word = 1; word <= 5; ++word) {
    EXPECT_EQ(playedCount(kA + "2_a_1_" + std::to_string(word) + ".mp3"), 1u) << word;
  }
}

TEST_F(GameA, WithoutItsCharactersSkeletonTheCheerIsTimedAndEveryWordFollows) {
  // The third argument leaves the named file out of the folder, so the character has no skeleton
  // and no animation whose length could time the cheer.
  gametest::ActivityFolder folder("game9_1/A", {}, {"1_nyari.atlas"});
  start(folder.path());
  EXPECT_FALSE(game->character()->hasSkeleton());
  for (int word = 1; word <= 5; ++word) {
    ASSERT_TRUE(game->_isPlay) << "word " << word;
    solveWord();
    // The fixed loop length replaces the animation's. Up to 0.1 s before two loops, even the last
    // word must not have ended the activity.
    h.advance(2 * KoreanFormat::kCheerLoopSeconds - 0.1);
    EXPECT_TRUE(recorder.ends.empty());
    // Words one to four need the change to the next word; after the fifth only the end is awaited,
    // 0.1 s past the cheer.
    h.advance(word < 5 ? 2.2 : 0.2);
  }
  ASSERT_EQ(recorder.ends.size(), 1u) << "the end after the last word's two cheers";
  for (int word = 1; word <= 5; ++word) {
    EXPECT_EQ(playedCount(folder.path() + "2_a_1_" + std::to_string(word) + ".mp3"), 1u);
  }
  EXPECT_EQ(log.count({"1_nyari.atlas"}), 1u) << "one line names the missing file";
}

TEST_F(GameA, DataThatCannotBePlayedEndsTheActivityAtOnce) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"2-A-1\": [", "does not parse"},
      {R"({"2-A-2": [[{"correct": "가", "list": ["가", "나", "다", "라"]}]]})", "2-A-1: missing"},
      {R"({"2-A-1": [[{"correct": "가", "list": ["가", "나", "다"]}]]})",
       "2-A-1[0][0].list: not four strings"},
  };
  for (const auto& [data, key] : cases) {
    gametest::ActivityFolder folder("game9_1/A", {{"data.json", data}});
    // Log and recorder last across the cases, so they are emptied to count one line and one end
    // for each.
    log.clear();
    recorder.ends.clear();
    KoreanGameA* a = run(KoreanGameA::createLayer(folder.path(), 1, 1, 0));
    EXPECT_EQ(log.count({folder.path() + "data.json", key}), 1u) << data;
    EXPECT_EQ(recorder.ends.size(), 1u) << data;
    EXPECT_TRUE(a->items().empty());
    // Touches at the height where tiles stand in a normal play (614 - 555.5 = 58.5); with no tiles
    // this must neither fail nor end the activity again.
    h.tap(196, 614 - 555.5f);
    h.advance(2);
    EXPECT_EQ(recorder.ends.size(), 1u) << data;
  }
}

}  // namespace

// Game D played through the harness on virtual time: marks and pops, the speed, bombs and
// blasts, the two endings, and bubbles that are made once.
#include "Classes/course/KoreanGameD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ActivityFolder.h"
#include "Classes/widgets/BlingBling.h"
#include "FixedSeedClock.h"
#include "MiniGameTestSupport.h"
#include "engine/action/Speed.h"
#include "engine/base/Random.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"

namespace {

using namespace engine;
using gametest::ActivityFolder;

const std::string kFolder = "game9_1/D/";

// Reads the speed of the action tagged 0. A null node, a missing action or one of another type
// gives -1, which matches no factor expected here (0, 1 or more), so the comparison fails instead
// of crashing.
float factorOf(Node* node) {
  auto* speed = node ? dynamic_cast<Speed*>(node->getActionByTag(0)) : nullptr;
  return speed ? speed->getSpeed() : -1;
}

class GameD : public minigametest::MiniGameTest {
 protected:
  LogCapture log;
  gametest::FixedSeedClock seedClock;
  // Set by open() and replaced on every call, so the helpers below work on the play opened last
  // and need open() first.
  KoreanGameD* game = nullptr;

  // Created as the controller does and started; input is on a second later. With
  // `spawning` off the test launches every bubble and bomb itself.
  KoreanGameD* open(bool spawning = false, const std::string& folder = kFolder) {
    game = run(KoreanGameD::createLayer(folder, 1));
    // Three frames more than the second after which input is on, so that no test taps on the
    // boundary.
    h.advance(1.05);
    EXPECT_TRUE(game->_isPlay);
    // Stops only the frame-driven update(). Falling runs on actions and goes on with h.step(), and
    // a test can still call update() by hand.
    if (!spawning) game->unscheduleUpdate();
    return game;
  }

  // Launches the next bubble and lets it fall until it is wholly on screen.
  Sprite* launchBubble() {
    // A launched bubble moves to the back of the list, which is how it is found here. This needs a
    // bubble that is still waiting: with all of them falling nothing is launched and back() is an
    // old one.
    game->moveBubble();
    Sprite* bubble = game->getBubbles().back();
    while (bubble->getBoundingBox().getMaxY() > 614) h.step();
    return bubble;
  }
  // Unlike the bubbles, which stay listed while they wait, the list of bombs holds those in flight
  // and runs empty once they have fallen out.
  Sprite* launchBomb() {
    game->moveBomb();
    Sprite* bomb = game->getBombs().back();
    while (bomb->getBoundingBox().getMaxY() > 614) h.step();
    return bomb;
  }
  // Reads the position at the moment of the call, so the two taps of pop() each aim at where the
  // bubble is by then.
  void tap(Node* node) {
    const Vec2 p = node->getPosition();
    h.tap(p.x, p.y);
  }
  void pop(Sprite* bubble) {
    tap(bubble);
    tap(bubble);
  }
  // Recognises an effect by its z-order of 98 among the direct children of the game; each match
  // adds 1.
  size_t touchEffects() const {
    size_t n = 0;
    for (Node* child : game->getChildren()) n += child->getLocalZOrder() == 98;
    return n;
  }
};

TEST_F(GameD, TheFirstTapMarksABubbleAndTheSecondPopsIt) {
  open();
  Sprite* bubble = launchBubble();
  const std::string word = bubble->getUserString();
  // rfind() from position 0 tests for a prefix. The string is the path of the bubble's word sound,
  // so it can be handed to playedCount() below.
  EXPECT_EQ(word.rfind(kFolder + "icon2_", 0), 0u) << word;
  tap(bubble);
  EXPECT_EQ(bubble->getTag(), 1);
  EXPECT_EQ(bubble->getOpacity(), 180);
  EXPECT_EQ(playedCount("sound/game_base_5.mp3"), 1u);
  EXPECT_EQ(h.findAll<BlingBling>().size(), 1u);
  EXPECT_EQ(playedCount(word), 0u);
  EXPECT_EQ(game->getPopCount(), 0);
  EXPECT_EQ(touchEffects(), 0u);

  tap(bubble);
  EXPECT_EQ(playedCount(word), 1u);
  EXPECT_EQ(playedCount("sound/game_base_5.mp3"), 2u);
  EXPECT_EQ(game->getPopCount(), 1);
  // The bubble leaves the list at once, but its node stays in the tree until the fade is over.
  EXPECT_FALSE(game->getBubbles().contains(bubble));
  EXPECT_EQ(bubble->getOpacity(), 0);
  ASSERT_NE(bubble->getParent(), nullptr);
  // Keeps the node alive beyond its removal from the parent, so that getParent() can still be
  // asked. The release() below balances it.
  bubble->retain();
  h.advance(0.35);
  EXPECT_EQ(bubble->getParent(), nullptr) << "gone after its 0.3 s fade";
  bubble->release();
  EXPECT_EQ(touchEffects(), 0u);
  // The counter-check: a tap that hits nothing does leave an effect, so the zeros above are not
  // just a miscount.
  h.tap(512, 300);
  EXPECT_EQ(touchEffects(), 1u) << "a tap on nothing";
}

TEST_F(GameD, AMarkedBubbleThatFallsOutComesBackUnmarked) {
  open();
  Sprite* bubble = launchBubble();
  tap(bubble);
  ASSERT_EQ(bubble->getTag(), 1);
  h.advance(6);
  EXPECT_FALSE(bubble->isVisible());
  EXPECT_EQ(bubble->getName(), "normal");
  EXPECT_EQ(game->getBubbles().back(), bubble) << "waits behind the others";
  // One call fewer than there are bubbles launches all those ahead of it and makes this one the
  // next in line. No time passes between the calls, so none of them can fall out and queue up
  // again.
  for (int i = 1; i < KoreanGameD::kBubbles; ++i) game->moveBubble();
  EXPECT_EQ(bubble->getName(), "normal");
  game->moveBubble();
  h.step();
  EXPECT_EQ(bubble->getName(), "move");
  EXPECT_TRUE(bubble->isVisible());
  EXPECT_EQ(bubble->getTag(), 0);
  EXPECT_EQ(bubble->getOpacity(), 255);
  // All bubbles are in flight now. A launch that took one anyway would move another bubble to the
  // back.
  game->moveBubble();
  EXPECT_EQ(game->getBubbles().back(), bubble) << "nothing left to launch while all fall";
}

TEST_F(GameD, EveryPopSpeedsUpWhatFallsAndWhatComesAndABlastResetsIt) {
  open();
  // Every bubble and bomb in flight, and the sky, run at one factor.
  const auto expectFactor = [&](float factor) {
    EXPECT_FLOAT_EQ(factorOf(game->getScrollNode()), factor);
    for (Sprite* b : game->getBubbles()) {
      // Waiting bubbles are left out, since the factor is only promised for what is falling.
      if (b->getName() == "move") {
        EXPECT_FLOAT_EQ(factorOf(b), factor);
      }
    }
    for (Sprite* b : game->getBombs()) EXPECT_FLOAT_EQ(factorOf(b), factor);
  };
  float factor = 1;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    // The target is launched first and so hangs lowest. The bubble and the bomb after it are
    // already falling when the pop comes, which shows that the pop changes running motions too.
    Sprite* target = launchBubble();
    // Launched before the pop, still above it when it comes.
    game->moveBubble();
    game->moveBomb();
    pop(target);
    ASSERT_EQ(game->getPopCount(), n);
    // Each pop adds 18 to a base of 150: the factor is 168 / 150 = 1.12 after one pop, 1.24 after
    // two and 1.36 after three.
    factor = (150.0f + 18.0f * static_cast<float>(n)) / 150;
    EXPECT_FLOAT_EQ(game->getSpeed(), 150.0f + 18.0f * static_cast<float>(n));
    expectFactor(factor);
    game->moveBubble();
    EXPECT_FLOAT_EQ(factorOf(game->getBubbles().back()), factor) << "a new one";
    // The next target must not share the sky with this bomb.
    if (n < 3) {
      while (!game->getBombs().empty()) h.step();
    }
  }
  // The spawn interval shrinks alike.
  const auto inFlight = [&] {
    return game->getBombs().size() +
           static_cast<size_t>(std::count_if(game->getBubbles().begin(), game->getBubbles().end(),
                                             [](Sprite* b) { return b->getName() == "move"; }));
  };
  game->update(10);  // a spawn now, counting from zero again
  const size_t before = inFlight();
  // With the factor at 1.36 the interval is 1.5 / 1.36, about 1.103 s. The first call stops at
  // 1.093 s without a spawn, the second reaches 1.113 s and must bring exactly one. Calling
  // update() directly moves nothing on screen, so no bubble or bomb falls out between the counts.
  game->update(1.5f / factor - 0.01f);
  EXPECT_EQ(inFlight(), before);
  game->update(0.02f);
  EXPECT_EQ(inFlight(), before + 1);

  // There is a bomb to take: the one of the third round was not waited out.
  Sprite* bomb = game->getBombs().back();
  while (bomb->getBoundingBox().getMaxY() > 614) h.step();
  tap(bomb);
  EXPECT_EQ(game->getBlastCount(), 1);
  EXPECT_FLOAT_EQ(game->getSpeed(), 150);
  expectFactor(1);
}

// While a blast plays, bubbles take no taps and no touch effect shows, but another bomb can
// still be blown up.
TEST_F(GameD, BubblesWaitForTheBlastToEnd) {
  // Positions depend on the seed, so a new play is opened for each seed until both bombs are far
  // enough from the bubble for every tap to hit only what it aims at.
  for (unsigned seed = 1;; ++seed) {
    ASSERT_LT(seed, 100u) << "no seed put the bombs beside the bubble";
    srand(seed);
    open();
    Sprite* bubble = launchBubble();
    Sprite* first = launchBomb();
    Sprite* second = launchBomb();
    const auto apart = [&](Sprite* bomb) {
      return std::fabs(bomb->getPositionX() - bubble->getPositionX()) > 300;
    };
    // Skips before any tap, so the plays given up add no bomb sound and the count of 1 below still
    // holds.
    if (!apart(first) || !apart(second)) continue;
    tap(first);
    EXPECT_EQ(game->getBlastCount(), 1);
    EXPECT_EQ(playedCount(kFolder + "sound/snd_bomb.mp3"), 1u);
    EXPECT_EQ(game->getCharacterNode()->getTag(), 3);
    EXPECT_FLOAT_EQ(factorOf(game->getCharacterNode()), 0) << "no bobbing during the flinch";
    const size_t sounds = g.sounds.size();
    tap(bubble);
    EXPECT_EQ(bubble->getTag(), 0) << "not marked";
    EXPECT_EQ(touchEffects(), 0u);
    EXPECT_EQ(g.sounds.size(), sounds);
    // The count is of blasts now playing, not of all so far: two overlap here, and it is back at 0
    // once both are over.
    tap(second);
    EXPECT_EQ(game->getBlastCount(), 2);
    h.advance(0.7);
    EXPECT_EQ(game->getBlastCount(), 0);
    tap(bubble);
    EXPECT_EQ(bubble->getTag(), 1);
    h.advance(0.3);
    EXPECT_EQ(game->getCharacterNode()->getTag(), 1) << "back to hanging";
    EXPECT_FLOAT_EQ(factorOf(game->getCharacterNode()), 1);
    break;
  }
}

TEST_F(GameD, TheEndingsTakeTurnsAndTheFirstIsRandom) {
  std::set<int> firsts;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    srand(seed);
    // Stands for no ending chosen yet, so the next layer draws one at random. The layers after it
    // alternate, for example 1, 0, 1, 0.
    KoreanGameD::s_finishType = -1;
    std::vector<int> endings;
    for (int play = 0; play < 4; ++play) {
      // Creating the layer is enough to choose the ending; it need not run.
      ASSERT_NE(KoreanGameD::createLayer(kFolder, 1), nullptr);
      endings.push_back(KoreanGameD::s_finishType);
    }
    EXPECT_EQ(endings[1], 1 - endings[0]);
    EXPECT_EQ(endings[2], endings[0]);
    EXPECT_EQ(endings[3], endings[1]);
    firsts.insert(endings[0]);
  }
  EXPECT_EQ(firsts, (std::set<int>{0, 1}));
}

// A whole play with bubbles and bombs coming by themselves: only the eighteenth pop ends it,
// and no bubble is made after the start.
TEST_F(GameD, EighteenPopsEndItAndBubblesAreMadeOnce) {
  // The ending alternates from play to play, so two plays cover both.
  for (int ending = 0; ending < 2; ++ending) {
    SCOPED_TRACE(ending);
    recorder = minigametest::EndRecorder();
    open(true);
    const int finish = KoreanGameD::s_finishType;
    // Sounds pile up over both plays, so the later checks compare with these starting counts.
    const size_t endings = playedCount(kFolder + "ed.mp3");
    const size_t flights = playedCount(kFolder + "sound/snd_finish.mp3");
    // The node pointers at the start. Any node with an "icon" child that is not among them would
    // be a bubble made later.
    const std::set<Node*> made(game->getBubbles().begin(), game->getBubbles().end());
    ASSERT_EQ(made.size(), 18u);
    const auto bubbleNodes = [&] {
      return h.findAll([](Node* n) { return n->getChildByName("icon") != nullptr; });
    };
    while (game->getPopCount() < 18) {
      ASSERT_LT(h.time(), 600) << "pops: " << game->getPopCount();
      for (Node* n : bubbleNodes()) ASSERT_TRUE(made.count(n)) << "a bubble made during play";
      ASSERT_EQ(recorder.ends.size(), 0u);
      Sprite* target = nullptr;
      // Picks the lowest falling bubble that is wholly on screen and still above y 100, so that it
      // does not leave between the two taps.
      for (Sprite* b : game->getBubbles()) {
        if (b->getName() == "move" && b->getBoundingBox().getMaxY() < 614 &&
            b->getPositionY() > 100 && (!target || b->getPositionY() < target->getPositionY())) {
          target = b;
        }
      }
      // A bomb closer than 140 might take the tap, and its blast would reset the speed. The play
      // then waits a frame and looks again, as it does during a blast, when bubbles take no taps.
      const bool nearBomb =
          target &&
          std::any_of(game->getBombs().begin(), game->getBombs().end(), [&](Sprite* bomb) {
            return bomb->getPosition().distance(target->getPosition()) < 140;
          });
      if (target && !nearBomb && game->getBlastCount() == 0) {
        pop(target);
      } else {
        h.step();
      }
    }
    EXPECT_FALSE(game->_isPlay);
    EXPECT_EQ(game->getCharacterNode()->getTag(), 2);
    h.advance(2.1);
    const char* sky = finish == 0 ? "bg_2.jpg" : "bg_3.jpg";
    EXPECT_EQ(h.findAll([&](Node* n) {
                 auto* s = dynamic_cast<Sprite*>(n);
                 return s && s->getResourceName() == kFolder + sky;
               }).size(),
              2u);
    EXPECT_EQ(playedCount(kFolder + "ed.mp3"), endings + 1);
    EXPECT_EQ(h.findAllByType("SkeletonAnimation").size(), finish == 0 ? 2u : 3u)
        << "the character and the ending";
    // The ending sound comes a second time: one more than at the start after 2.1 s, two more after
    // 4.2 s.
    h.advance(2 + 0.1);
    EXPECT_EQ(playedCount(kFolder + "ed.mp3"), endings + 2);
    h.advance(4);
    EXPECT_EQ(playedCount(kFolder + "sound/snd_finish.mp3"), flights + 1);
    EXPECT_GT(game->getCharacterNode()->getPositionY(), 614) << "flown away";
    EXPECT_EQ(recorder.ends.size(), 1u);
  }
}

// Late in a game without blasts bubbles cross the screen fast: the autoplay, asking at a
// child's pace, leaves a low bubble that would be gone before its second tap for a higher one.
TEST_F(GameD, TheAutoplayTapsABubbleTwiceAtTheSpeedOfALateGame) {
  open(false);
  while (game->getPopCount() < 13) pop(launchBubble());
  // Thirteen pops without a blast give a speed of 150 + 13 * 18 = 384, a factor of 2.56.
  Sprite* low = launchBubble();
  while (low->getPositionY() > 460) h.step();
  Sprite* high = launchBubble();
  ASSERT_GT(low->getBoundingBox().getMinY(), 0) << "both wholly on screen";
  // Both answers must name the higher bubble: the first tap marks it and the second, 0.6 s later,
  // pops it. Switching to the low one in between would leave the count at 13.
  for (int ask = 0; ask < 2; ++ask) {
    const AutoplayGesture gesture = game->autoplayGesture({});
    ASSERT_EQ(gesture.kind, AutoplayGesture::Kind::Tap);
    EXPECT_LT(gesture.path.front().distance(high->getPosition()), 1) << ask;
    h.tap(gesture.path.front().x, gesture.path.front().y);
    h.advance(0.6);  // the desktop driver thinks 0.4 to 0.8 s between gestures
  }
  EXPECT_EQ(game->getPopCount(), 14);
}

TEST_F(GameD, BubblesWithoutTheirPicturesOrSoundsCanStillBePopped) {
  // Leaves out the sheet with its picture and the sounds of all eighteen words, so whichever
  // bubble comes first lacks its own.
  std::set<std::string> missing = {"data_common.plist", "data_common.png"};
  for (int i = 1; i <= 18; ++i) missing.insert("icon2_" + std::to_string(i) + ".mp3");
  ActivityFolder folder(kFolder, {}, missing);
  open(false, folder.path());
  Sprite* bubble = launchBubble();
  pop(bubble);
  EXPECT_EQ(game->getPopCount(), 1);
}

}  // namespace

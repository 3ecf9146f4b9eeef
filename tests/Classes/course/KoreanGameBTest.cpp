// Game B played through the harness on virtual time: the deal, dropping bubbles on characters
// (the y-260 line, the nearest character, matched ones, distractors), the hint pulse, the end
// after the third match, and data that cannot be dealt.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../../LogCapture.h"
#include "Classes/course/KoreanGameB.h"
#include "Classes/widgets/BlingBling.h"
#include "MiniGameTestSupport.h"

namespace {

using engine::Vec2;

// The tests read the random deal back from the running layer and then act on it, because the slots
// of the words differ from play to play. Bubbles, word buttons and small bubbles are joined by
// their tags, while a button, its character and its small bubble share a slot index. `slotOf` and
// `distractorSlots` turn the tags into slots, `characterAt` gives the place to drop on, and
// `dragBubble` plays the drop. Results are read from the match count, the sounds, the crosses and
// the recorded ends.
const std::string kB = "game9_1/B/";

class GameB : public minigametest::MiniGameTest {
 protected:
  // With `open` false the layer is handed back before play has opened, for checking what already
  // works by then.
  KoreanGameB* start(const std::string& path = kB, bool open = true) {
    game = run(KoreanGameB::createLayer(path, 1, 1), open);
    if (open) h.advance(1.1);  // the narration starts, a second later play opens
    return game;
  }

  // The slot of the button showing bubble i's word.
  int slotOf(int bubble) const {
    for (int k = 0; k < 5; ++k) {
      // An answer's button has the same tag as its bubble. The -1 after the loop would be no valid
      // index, so callers rely on each bubble having its button.
      if (game->wordButtons()[k]->getTag() == game->bubbles()[bubble]->getTag()) return k;
    }
    return -1;
  }
  std::vector<int> distractorSlots() const {
    std::vector<int> slots;
    for (int k = 0; k < 5; ++k) {
      // Both distractors carry the tag -1, so they can be told from answers but not from each
      // other; their words are in the buttons' names.
      if (game->wordButtons()[k]->getTag() == -1) slots.push_back(k);
    }
    return slots;
  }
  Vec2 characterAt(int slot) const { return game->characters()[slot]->getPosition(); }
  // The start point is read at the moment of the drag, since a bubble does not rest in one place.
  void dragBubble(int bubble, Vec2 to) { drag(game->bubbles()[bubble]->getPosition(), to); }

  std::vector<engine::Sprite*> crosses() const {
    std::vector<engine::Sprite*> out;
    for (engine::Node* n : h.findAll([](engine::Node* n) {
           auto* s = dynamic_cast<engine::Sprite*>(n);
           return s && s->getResourceName() == "x.png";
         })) {
      out.push_back(dynamic_cast<engine::Sprite*>(n));
    }
    return out;
  }
  size_t voices(const std::string& kind) const {
    size_t n = 0;
    // The comparison adds 0 or 1. Matching only the end of the name counts the voice of whichever
    // character stands in the slot.
    for (const std::string& f : played()) n += f.find("_" + kind + ".mp3") != std::string::npos;
    return n;
  }

  KoreanGameB* game = nullptr;
};

TEST_F(GameB, TheDealShowsThreePicturesTheirWordsAndTwoDistractors) {
  start();
  ASSERT_EQ(game->bubbles().size(), 3u);
  // A multiset, because -1 must occur exactly twice; a plain set would hide a missing distractor.
  std::multiset<int> tags;
  for (auto* button : game->wordButtons()) tags.insert(button->getTag());
  EXPECT_EQ(tags, (std::multiset<int>{-1, -1, 0, 1, 2}));
  for (int i = 0; i < 3; ++i) {
    const int k = slotOf(i);
    // The small bubble under the word's character waits hidden in the bubble's colour.
    engine::Sprite* small = game->smallBubbles()[k];
    EXPECT_FALSE(small->isVisible());
    EXPECT_EQ(small->getTag(), i);
    // The fifth character of the bubble's picture name is its colour, and the small picture
    // repeats it after "2_b_".
    const std::string colour = game->bubbles()[i]->getResourceName().substr(4, 1);
    EXPECT_EQ(small->getResourceName(), "2_b_" + colour + ".png");
    EXPECT_EQ(game->bubbles()[i]->getUserString().rfind("game9_1/B/2_b_1_", 0), 0u);
  }
  const auto d = distractorSlots();
  EXPECT_NE(game->wordButtons()[d[0]]->getName(), game->wordButtons()[d[1]]->getName());
}

TEST_F(GameB, ABubbleHeldAboveTheLineGoesHomeUnjudged) {
  start();
  const int k = slotOf(0);
  const Vec2 home = game->bubbles()[0]->getPosition();
  // Straight above the right character, but one point over the 260 line, so only the height can
  // prevent the match.
  dragBubble(0, Vec2(characterAt(k).x, 261));
  EXPECT_EQ(game->bubbles()[0]->getName(), "no");
  h.advance(0.3);
  // Only x is compared: back home the bubble bounces again, so its height need not be the one it
  // started from.
  EXPECT_EQ(game->bubbles()[0]->getPositionX(), home.x);
  EXPECT_EQ(game->matchCount(), 0);
  EXPECT_EQ(voices("smile") + voices("cry"), 0u);
  EXPECT_TRUE(crosses().empty());
}

TEST_F(GameB, TheNearestCharacterDecidesNotTheButtonUnderTheFinger) {
  start();
  // Picks a bubble whose character is not in the last slot, so that slot k + 1 exists. Only one
  // bubble can belong to slot 4, so the search ends at bubble 1 at the latest.
  int bubble = 0;
  while (slotOf(bubble) == 4) ++bubble;
  const int k = slotOf(bubble);
  // Nearer character k than k + 1, but on button k + 1.
  const Vec2 drop(characterAt(k).x + 90, 60);
  // Secures the premise: the finger really is over the neighbour's button, or the test would prove
  // nothing.
  ASSERT_TRUE(game->wordButtons()[k + 1]->getBoundingBox().containsPoint(drop));
  dragBubble(bubble, drop);
  EXPECT_EQ(game->matchCount(), 1);
  // Tag 3 marks the character as matched; the cheer is animation "3" on track 3.
  EXPECT_EQ(game->characters()[k]->getTag(), 3);
  EXPECT_EQ(game->characters()[k]->getTrackAnimationNames().at(3), "3");
  EXPECT_FALSE(game->bubbles()[bubble]->isVisible());
  EXPECT_TRUE(game->smallBubbles()[k]->isVisible());
  EXPECT_EQ(playedCount(game->bubbles()[bubble]->getUserString()), 1u);
  EXPECT_EQ(voices("smile"), 1u);
  // The small bubble fades in with its picture.
  h.advance(0.5);
  // The picture is a child of the small bubble, so its displayed opacity shows whether it follows
  // its parent's fade instead of standing there in full at once.
  const engine::Node* picture = game->smallBubbles()[k]->getChildren().at(0);
  EXPECT_LT(picture->getDisplayedOpacity(), 200);
  h.advance(0.5);
  EXPECT_EQ(game->smallBubbles()[k]->getOpacity(), 255);
  EXPECT_EQ(picture->getDisplayedOpacity(), 255);
}

TEST_F(GameB, AMatchedCharacterSendsTheNextBubbleHomeSilently) {
  start();
  const int k = slotOf(0);
  dragBubble(0, characterAt(k));
  ASSERT_EQ(game->matchCount(), 1);
  // Removes the smile of the first match, so that the zero below speaks of the second drop alone.
  g.sounds.clear();
  const Vec2 home = game->bubbles()[1]->getPosition();
  // Bubble 1 belongs to another character, yet dropping it on a matched one is no mistake: no cry
  // and no cross.
  dragBubble(1, characterAt(k));
  h.advance(0.3);
  EXPECT_EQ(game->matchCount(), 1);
  EXPECT_EQ(voices("smile") + voices("cry"), 0u);
  EXPECT_TRUE(crosses().empty());
  EXPECT_TRUE(game->bubbles()[1]->isVisible());
  EXPECT_EQ(game->bubbles()[1]->getPositionX(), home.x);
}

TEST_F(GameB, ADistractorsCharacterCrossesItsButtonOutAndCries) {
  start();
  const int d = distractorSlots()[0];
  dragBubble(0, characterAt(d));
  EXPECT_EQ(playedCount("game9_1/sound/" + game->characters()[d]->getName() + "_cry.mp3"), 1u);
  EXPECT_EQ(game->characters()[d]->getTrackAnimationNames().at(2), "2");
  ASSERT_EQ(crosses().size(), 1u);
  engine::Sprite* x = crosses()[0];
  engine::MenuItemImage* button = game->wordButtons()[d];
  EXPECT_EQ(x->getPosition(), button->getPosition());
  // The cross is stretched to a square with the button's height as its side, whatever the size of
  // its picture.
  const float h86 = button->getContentSize().height;
  EXPECT_FLOAT_EQ(x->getContentSize().width * x->getScaleX(), h86);
  EXPECT_FLOAT_EQ(x->getContentSize().height * x->getScaleY(), h86);
  EXPECT_EQ(game->matchCount(), 0);

  // Home again, and it can be tried again.
  h.advance(0.5);
  dragBubble(0, characterAt(slotOf(0)));
  EXPECT_EQ(game->matchCount(), 1);
}

TEST_F(GameB, DistractorsDifferAndAnAnswerWordAmongThemStaysADistractor) {
  // Every group that may supply distractors offers only an answer word and one other.
  std::string data = R"({"data": [)";
  // Group 2 supplies the answers; the others hold only two different words, 가 and 라, so each deal
  // must show both although 가 is an answer too.
  for (int i = 0; i < 8; ++i) {
    data += i ? ", " : "";
    data += i == 2 ? R"({"list": ["가", "나", "다"]})" : R"({"list": ["가", "가", "라"]})";
  }
  data += "]}";
  gametest::ActivityFolder folder("game9_1/B", {{"data.json", data}});
  // Different seeds give different deals; a repeated distractor that turns up only in some orders
  // would be caught by one of them.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    srand(seed);
    game = KoreanGameB::createLayer(folder.path(), 1, 1);
    ASSERT_NE(game, nullptr);
    std::set<std::string> words;
    for (int k : distractorSlots()) words.insert(game->wordButtons()[k]->getName());
    EXPECT_EQ(words, (std::set<std::string>{"가", "라"})) << "seed " << seed;
    h.step();
  }
}

TEST_F(GameB, GroupsFourAndSixNeverSupplyDistractors) {
  const std::set<std::string> never = {"구름", "바다", "하늘", "버스", "자전거", "비행기"};
  for (unsigned seed = 1; seed <= 30; ++seed) {
    srand(seed);
    // Alternates the two plays: seed 1 gives play 2, seed 2 gives play 1. Their answers are groups
    // 3 and 2, so words of groups 4 and 6 could appear only as distractors.
    game = KoreanGameB::createLayer(kB, 1, 1 + seed % 2);
    ASSERT_NE(game, nullptr);
    for (int k : distractorSlots()) {
      EXPECT_EQ(never.count(game->wordButtons()[k]->getName()), 0u) << "seed " << seed;
    }
    h.step();
  }
}

TEST_F(GameB, TheThirdMatchStopsPlayAndEndsThreeSecondsLater) {
  start();
  // The slot is looked up anew for each bubble, as the deal puts the words in a random order.
  for (int i = 0; i < 3; ++i) dragBubble(i, characterAt(slotOf(i)));
  const double matched = h.time();
  EXPECT_EQ(game->matchCount(), 3);
  EXPECT_FALSE(game->_isPlay);
  EXPECT_FALSE(game->wordMenu()->isEnabled());
  // The three drags clicked as well; from here on a click could only come from a touch that should
  // be refused.
  g.sounds.clear();
  h.touchDown(characterAt(0).x, characterAt(0).y);
  h.touchUp(characterAt(0).x, characterAt(0).y);
  h.tap(game->wordButtons()[slotOf(0)]->getPositionX(),
        game->wordButtons()[slotOf(0)]->getPositionY());
  EXPECT_EQ(playedCount("sound/snd_click.mp3"), 0u);
  EXPECT_EQ(game->bubbles()[0]->getScale(), 1.0f);

  h.advance(1.05);
  auto sparkles = h.findAll<BlingBling>();
  ASSERT_FALSE(sparkles.empty());
  // The last one found is the newest sparkle; its area is 0.8 of the 1024 by 614 screen, about 819
  // by 491.
  EXPECT_EQ(sparkles.back()->getIdx(), 1);
  EXPECT_EQ(sparkles.back()->getContentSize(), engine::Size(1024 * 0.8f, 614 * 0.8f));
  EXPECT_TRUE(recorder.ends.empty());
  // 1.05 s have passed already, so this leads to 3.05 s, just beyond the end.
  h.advance(2.0);
  ASSERT_EQ(recorder.ends.size(), 1u);
  EXPECT_NEAR(recorder.endTimes[0] - matched, 3.0, 0.05);
}

TEST_F(GameB, AnAnswerButtonPulsesItsBubbleEvenBeforePlayADistractorsDoesNothing) {
  start(kB, false);
  const int d = distractorSlots()[0];
  h.tap(game->wordButtons()[d]->getPositionX(), game->wordButtons()[d]->getPositionY());
  h.advance(0.5);
  for (auto* bubble : game->bubbles()) EXPECT_EQ(bubble->getScale(), 1.0f);
  // There is no pulse to wait for, so the button of a distractor is not switched off.
  EXPECT_TRUE(game->wordButtons()[d]->isEnabled());

  engine::MenuItemImage* button = game->wordButtons()[slotOf(1)];
  engine::Sprite* bubble = game->bubbles()[1];
  h.tap(button->getPositionX(), button->getPositionY());
  // The button is off as long as its bubble pulses, so a second tap cannot start another pulse on
  // top.
  EXPECT_FALSE(button->isEnabled());
  int pulses = 0;
  bool up = false;
  // Counts rises above 1.09, not frames: `up` remembers that the bubble is still large, so a pulse
  // that stays high for several frames counts once.
  for (int frame = 0; frame < 60; ++frame) {
    h.step();
    const bool high = bubble->getScale() > 1.09f;
    if (high && !up) ++pulses;
    up = high;
  }
  EXPECT_EQ(pulses, 3);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(bubble->getScale(), 1.0f);
  EXPECT_GT(bubble->getNumberOfRunningActions(), 0u) << "bouncing again";
}

TEST_F(GameB, ABubbleDraggedDuringItsHintLeavesItsButtonUsable) {
  start();
  engine::MenuItemImage* button = game->wordButtons()[slotOf(0)];
  engine::Sprite* bubble = game->bubbles()[0];
  h.tap(button->getPositionX(), button->getPositionY());
  h.advance(0.2);
  // Makes sure the drag below really interrupts a running hint.
  ASSERT_FALSE(button->isEnabled());
  dragBubble(0, Vec2(500, 300));  // stops the pulse; released high, it goes home unjudged
  h.advance(1.0);
  // The drag cut the pulse off before its own end, so the button must be switched on again by
  // another way than the pulse finishing.
  EXPECT_TRUE(button->isEnabled());
  h.tap(button->getPositionX(), button->getPositionY());
  h.advance(0.2);
  EXPECT_GT(bubble->getScale(), 1.05f) << "the hint pulses again";
}

TEST_F(GameB, AHintTappedWhileItsBubbleIsHeldLeavesItsButtonUsable) {
  start();
  engine::MenuItemImage* button = game->wordButtons()[slotOf(0)];
  const Vec2 home = game->bubbles()[0]->getPosition();
  h.touchDown(home.x, home.y);
  h.step();
  h.touchMove(500, 200);  // low enough to be judged
  h.step();
  // The buttons accept a second finger although the bubbles do not, so a hint can start on a
  // bubble that is being held.
  h.tap(button->getPositionX(), button->getPositionY(), 1);  // a second finger on its word
  h.advance(0.2);
  ASSERT_FALSE(button->isEnabled());
  h.touchMove(500, 300);  // back up high: let go unjudged, the pulse stops with it
  h.step();
  h.touchUp(500, 300);
  h.advance(1.0);
  // Letting go stops the pulse, and that must switch the button on as well; otherwise this word
  // would have no hint for the rest of the play.
  EXPECT_TRUE(button->isEnabled());
}

TEST_F(GameB, ASecondFingerIsIgnored) {
  start();
  const Vec2 home = game->bubbles()[0]->getPosition();
  // The whole gesture uses finger 1 and ends on a character, so if it were accepted there would be
  // a click and a match or a cry.
  h.touchDown(home.x, home.y, 1);
  h.touchMove(characterAt(0).x, characterAt(0).y, 1);
  h.touchUp(characterAt(0).x, characterAt(0).y, 1);
  h.step();
  EXPECT_EQ(game->bubbles()[0]->getPositionX(), home.x);
  EXPECT_EQ(playedCount("sound/snd_click.mp3"), 0u);
  EXPECT_EQ(game->matchCount(), 0);
}

TEST_F(GameB, AutoplayMatchesEveryPictureAndEnds) {
  game = run(KoreanGameB::createLayer(kB, 1, 2));
  ASSERT_TRUE(autoplay(game, 20));
  EXPECT_EQ(game->matchCount(), 3);
  // The bubble's user string is the path of its word's sound, heard once when it is matched.
  for (auto* bubble : game->bubbles()) EXPECT_EQ(playedCount(bubble->getUserString()), 1u);
  EXPECT_EQ(assetTrouble(), std::vector<std::string>{});
}

TEST_F(GameB, AutoplayMistakesCrossDistractorsOut) {
  start();
  ASSERT_TRUE(autoplay(game, 30, 0.5f));
  // Every picture, sheet, skeleton, animation and sound the play opened is there.
  EXPECT_EQ(assetTrouble(), std::vector<std::string>{});
  EXPECT_GT(voices("cry"), 0u);
  // Wrong drops do not raise the count, and play still reaches all three matches.
  EXPECT_EQ(game->matchCount(), 3);
}

TEST_F(GameB, DataThatCannotBeDealtEndsTheActivityAtOnce) {
  auto groups = [](const std::string& two, const std::string& others) {
    std::string data = R"({"data": [)";
    for (int i = 0; i < 8; ++i) {
      // `two` goes into group 2, the one this play reads; `others` fills the remaining seven,
      // which supply the distractors or fail to.
      data += std::string(i ? ", " : "") + R"({"list": )" + (i == 2 ? two : others) + "}";
    }
    return data + "]}";
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"data\": [", "does not parse"},
      {R"({"data": [{"list": ["a", "b", "c"]}]})", "data[2].list: missing"},
      {groups(R"(["a", "b"])", R"(["c", "d"])"), "data[2].list: fewer than three words"},
      {groups(R"(["a", "b", "c"])", R"(["w"])"), "data: fewer than two different distractors"},
  };
  for (const auto& [data, key] : cases) {
    gametest::ActivityFolder folder("game9_1/B", {{"data.json", data}});
    log.clear();
    recorder.ends.clear();
    KoreanGameB* b = run(KoreanGameB::createLayer(folder.path(), 1, 1));
    EXPECT_EQ(log.count({folder.path() + "data.json", key}), 1u) << data;
    EXPECT_EQ(recorder.ends.size(), 1u) << data;
    EXPECT_TRUE(b->bubbles().empty());
    // The word buttons exist even without a deal, so tapping one must do no harm and must not end
    // the activity again.
    h.tap(b->wordButtons()[0]->getPositionX(), b->wordButtons()[0]->getPositionY());
    h.advance(2);
    EXPECT_EQ(recorder.ends.size(), 1u) << data;
  }
}

}  // namespace

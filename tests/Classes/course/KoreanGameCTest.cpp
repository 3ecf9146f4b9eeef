// Game C played through the harness on virtual time: questions, cards, answers, the scene's
// success moves and the narration, with the real course and with small data files of our own.
#include "Classes/course/KoreanGameC.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ActivityFolder.h"
#include "Classes/widgets/MyMenuItem.h"
#include "FixedSeedClock.h"
#include "MiniGameTestSupport.h"
#include "engine/action/Speed.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Random.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"

namespace {

using namespace engine;
using gametest::ActivityFolder;

// The tests run whole plays and follow one question at a time: read the cards and the current
// question from the layer, tap a card, then advance the clock. Small data files, built by
// `firstQuestions` and `oneQuestion` and laid over the real folder, fix what a play contains.
// Cards are known by name, "correct" or "wrong"; their tag is the slot and their user number the
// index of their word in the question. `_isPlay` is the gate for taps: a right answer closes it,
// and the next question opens it again.
const std::string kFolder = "game9_1/C/";

// The first n questions of play 1 as a data file of their own.
std::string firstQuestions(size_t n) {
  std::string text = FileUtils::getInstance().readText(kFolder + "1/data.json");
  rapidjson::Document d;
  // The iterative flag makes the parser work without recursion, so the depth of the file does not
  // use up the call stack.
  d.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
  auto& list = d["data"];
  while (list.Size() > n) list.PopBack();
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  d.Accept(w);
  return out.GetString();
}

// One question whose scene items are given; the rest is the real first question's.
std::string oneQuestion(const std::string& bg, const std::string& spine) {
  // Both arguments are inserted as raw JSON, so each must be a complete object. The right word is
  // the first of "str".
  return R"({"data": [{"bg": )" + bg + R"(, "spine": )" + spine +
         R"(, "text": {"name": "1/text_1.png"}, "leaf": {"cnt": 1, "x": 80, "y": 62},
           "str": ["깡충깡충", "엉금엉금", "뒤뚱뒤뚱", "데굴데굴"], "snd_idx": 1}]})";
}

class GameC : public minigametest::MiniGameTest {
 protected:
  LogCapture log;
  gametest::FixedSeedClock seedClock;
  KoreanGameC* game = nullptr;

  // Play `play` from `folder`, made, shown and started as the controller does.
  KoreanGameC* open(const std::string& folder = kFolder, int play = 1) {
    game = run(KoreanGameC::createLayer(folder, 1, play));
    // One step after the start, so that the first question is open when the test gets the layer.
    h.step();
    return game;
  }

  // One loop of the right-answer animation of the course's characters (1 s, so that the phrase
  // after it follows the card's word).
  float cheer() const {
    // Reads the length from the first character's skeleton, so it can be used only where the
    // skeletons are present. A missing animation gives 0.
    const auto* clip = game->getCharacters().at(0)->getSkeleton()->data().findAnimation("3");
    return clip ? clip->duration : 0;
  }

  // Returns the first card of that name or null. That is enough for "correct"; "wrong" is shared
  // by three cards, which `wrongCards` collects.
  MyMenuItem* card(const std::string& name) const {
    for (MyMenuItem* item : game->getItems()) {
      if (item->getName() == name) return item;
    }
    return nullptr;
  }
  std::vector<MyMenuItem*> wrongCards() const {
    std::vector<MyMenuItem*> out;
    for (MyMenuItem* item : game->getItems()) {
      if (item->getName() == "wrong") out.push_back(item);
    }
    return out;
  }
  void tap(Node* node) {
    // Touches are given in world coordinates, while a card's own position is relative to its
    // parent.
    const Vec2 p = h.worldPosition(node);
    h.tap(p.x, p.y);
  }
  // Star bursts of the touch effect on the activity now.
  size_t touchEffects() const {
    // The bursts are recognised by their z-order 98 among the layer's direct children.
    size_t n = 0;
    for (Node* child : game->getChildren()) n += child->getLocalZOrder() == 98;
    return n;
  }
  size_t crosses() const {
    return h
        .findAll([](Node* n) {
          auto* s = dynamic_cast<Sprite*>(n);
          return s && s->getResourceName() == "x.png";
        })
        .size();
  }
  // Plays one question right and waits until the next one takes taps or the play ended.
  void answer() {
    tap(card("correct"));
    // Waits at most 600 steps, ten seconds at 60 a second, so a play that hangs fails the checks
    // after it instead of looping forever. It works because the right card closes `_isPlay` at
    // once; otherwise the loop would stop before it began.
    for (int i = 0; i < 60 * 10 && !game->_isPlay && recorder.ends.size() == 0; ++i) h.step();
  }
};

TEST_F(GameC, PlaysEveryQuestionOnceInARandomOrderAndEndsAfterTheLast) {
  for (size_t n = 1; n <= 3; ++n) {
    ActivityFolder folder(kFolder, {{"1/data.json", firstQuestions(n)}});
    std::set<int> firsts;
    // At least six plays. More follow, up to seed 30, only while some question has not yet come
    // first, so the check on `firsts` does not hang on a few lucky seeds.
    for (unsigned seed = 1; seed <= 6 || (firsts.size() < n && seed <= 30); ++seed) {
      SCOPED_TRACE("questions " + std::to_string(n) + " seed " + std::to_string(seed));
      srand(seed);
      // A new recorder for each play, because ends of the play before would stop `answer` early.
      recorder = minigametest::EndRecorder();
      open(folder.path());
      std::vector<int> order;
      for (size_t q = 0; q < n; ++q) {
        ASSERT_TRUE(game->_isPlay);
        ASSERT_EQ(recorder.ends.size(), 0u);
        // Must be read before answering, since the index moves on with the next question.
        order.push_back(game->getDataIdx());
        const double tapped = h.time();
        answer();
        if (q + 1 == n) {
          // The fifth loop of the right-answer animation.
          EXPECT_NEAR(cheer(), 1.0, 1e-3);
          // With a loop of 1 s, the play has to end 5 s after the last tap.
          EXPECT_NEAR(recorder.endTimes.back() - tapped, 5 * cheer(), 0.1);
        }
      }
      EXPECT_EQ(recorder.ends.size(), 1u);
      h.advance(5);
      EXPECT_EQ(recorder.ends.size(), 1u) << "ends once";
      // Sorted, the order must be 0 to n - 1: 2, 0, 1 passes, while 2, 0, 2 would show a repeated
      // and a skipped question.
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(sorted[i], static_cast<int>(i));
      firsts.insert(order[0]);
    }
    EXPECT_EQ(firsts.size(), n) << "every question comes first in some play";
  }
}

TEST_F(GameC, WithoutTheCharactersSkeletonsTheCheerIsTimedAndThePlayStillEnds) {
  const std::set<std::string> gone = {"character/bamsi.atlas", "character/dodam.atlas",
                                      "character/hallu.atlas", "character/nyara.atlas"};
  // The last argument leaves the four atlas files out, so no character can time the cheer by its
  // animation.
  ActivityFolder folder(kFolder, {{"1/data.json", firstQuestions(2)}}, gone);
  open(folder.path());
  for (int q = 0; q < 2; ++q) {
    ASSERT_TRUE(game->_isPlay) << "question " << q;
    // Keeps the words of the first question out of the count for the second.
    g.sounds.clear();
    const double tapped = h.time();
    answer();
    // The word is heard at the first cheer's end, the play goes on at the fifth.
    const std::vector<std::string> sounds = played();
    EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(),
                            [](const std::string& f) {
                              // Matches the question's phrase, one digit before ".mp3". The voice
                              // of a single card has a further "_0" part and does not match.
                              return std::regex_search(f, std::regex("/2_c_1_[0-9]\\.mp3$"));
                            }),
              1);
    if (q == 1) {
      // Without an animation each loop counts as 0.8 s, so five loops take 4 s.
      EXPECT_NEAR(recorder.endTimes.back() - tapped, 5 * 0.8, 0.1);
    }
  }
  EXPECT_EQ(recorder.ends.size(), 1u);
  // One line for each missing file, although two questions were cheered.
  for (const std::string& file : gone) EXPECT_EQ(log.count({file}), 1u) << file;
}

TEST_F(GameC, TheRightWordLandsOnAUniformSlot) {
  std::map<int, int> slots;
  // 200 plays on four slots give 50 each when uniform; the limits below accept 31 to 69. Seeds 0
  // to 199 are fixed, so the outcome is the same on each run.
  const int plays = 200;
  for (int seed = 0; seed < plays; ++seed) {
    srand(static_cast<unsigned>(seed));
    // The cards are dealt by `createLayer` itself, so the layer need not be run.
    auto* c = KoreanGameC::createLayer(kFolder, 1, 1);
    ASSERT_NE(c, nullptr);
    const KOREAN_GAMEC_DATA& q = c->getGameData()[static_cast<size_t>(c->getDataIdx())];
    std::set<std::string> words;
    for (MyMenuItem* item : c->getItems()) {
      const auto* label = item->getNormalImage()->getChildByName<Label>("label");
      ASSERT_NE(label, nullptr);
      words.insert(label->getString());
      // The user number leads from the card back to the question's words, whatever slot the card
      // landed on.
      EXPECT_EQ(label->getString(), q.str[static_cast<size_t>(item->getUserInt())]);
      if (item->getName() == "correct") {
        EXPECT_EQ(item->getUserInt(), 0);
        ++slots[item->getTag()];
      }
    }
    // Four different labels: no word is dealt twice and none is left out.
    EXPECT_EQ(words.size(), 4u);
  }
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_GT(slots[slot], plays / 4 - 20) << slot;
    EXPECT_LT(slots[slot], plays / 4 + 20) << slot;
  }
}

TEST_F(GameC, AWrongCardCriesIsCrossedAndGreyedAndCannotBeTappedAgain) {
  open();
  std::vector<Vec2> places;
  for (MyMenuItem* item : game->getItems()) places.push_back(item->getPosition());
  const int snd = game->getGameData()[static_cast<size_t>(game->getDataIdx())].snd_idx;
  for (MyMenuItem* wrong : wrongCards()) {
    // The voice file counts words from 1, so the word with index 2 is "_03"; wrong cards use "_02"
    // to "_04".
    const std::string voice = kFolder + "2_c_1_" + std::to_string(snd) + "_0" +
                              std::to_string(wrong->getUserInt() + 1) + ".mp3";
    const size_t before = crosses();
    tap(wrong);
    EXPECT_FALSE(wrong->isEnabled());
    EXPECT_EQ(wrong->getNormalImage()->getOpacity(), 150);
    EXPECT_EQ(wrong->getNormalImage()->getChildByName("label")->getOpacity(), 150);
    EXPECT_EQ(crosses(), before + 1);
    EXPECT_EQ(playedCount(voice), 1u);
    const std::string character =
        game->getCharacters()[static_cast<size_t>(wrong->getTag())]->getName();
    // The character "hallu" has its sounds under the name "halla", so its name cannot be used
    // directly.
    const std::string cry =
        "game9_1/sound/" + std::string(character == "hallu" ? "halla" : character) + "_cry.mp3";
    EXPECT_GE(playedCount(cry), 1u) << cry;
    // Taken after the first tap, so that any sound at all from the second one shows as a
    // difference.
    const size_t sounds = g.sounds.size();
    tap(wrong);
    EXPECT_EQ(g.sounds.size(), sounds) << "a crossed card says nothing again";
    EXPECT_EQ(crosses(), before + 1);
  }
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(game->getItems()[i]->getPosition(), places[i]) << "cards keep their slots";
  }
  // Wrong answers do not close the question, and the right card stays bright and can still be
  // tapped.
  EXPECT_TRUE(game->_isPlay);
  MyMenuItem* right = card("correct");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->getNormalImage()->getOpacity(), 255);
}

TEST_F(GameC, TouchEffectOnlyForTheFirstFingerWhileTheQuestionIsOpen) {
  open();
  h.tap(500, 300, 1);
  EXPECT_EQ(touchEffects(), 0u) << "second finger";
  h.tap(500, 300);
  EXPECT_EQ(touchEffects(), 1u);
  // After a second the burst has been removed, so the count starts from zero again for the closed
  // question.
  h.advance(1);
  ASSERT_EQ(touchEffects(), 0u);

  tap(card("correct"));
  EXPECT_FALSE(game->_isPlay);
  // Taken after the right answer, so the loop below looks only at sounds that began while the
  // question was closed.
  const size_t sounds = g.sounds.size();
  const size_t before = crosses();
  for (int i = 0; i < 3; ++i) {
    h.tap(500, 300);
    tap(wrongCards()[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(touchEffects(), 0u);
  EXPECT_EQ(crosses(), before);
  // Cheer and phrase may still sound here. Only a name with "_0", the voice of a single card,
  // would show that a tap got through.
  for (size_t i = sounds; i < g.sounds.size(); ++i) {
    EXPECT_EQ(g.sounds[i].find("_0"), std::string::npos) << "no card voice: " << g.sounds[i];
  }
}

// The success move of the scene: horizontal before vertical, distance over speed in whole
// seconds, at once without a speed.
TEST_F(GameC, SuccessMovesTheSceneAsItsDataSays) {
  // Only one direction is used, and a fraction of a second is dropped: in the second case the
  // character moves 150 at speed 70, which is 2.14 and becomes 2 s, so it arrives together with
  // the background. Its moveY of 9 is ignored beside moveX.
  const struct {
    const char* what;
    std::string bg, spine;
    Vec2 bgMove, spineMove;
    double seconds;  // until both have arrived
  } cases[] = {
      {"speed 0 is instant, moveX wins over moveY",
       R"({"name": "1/bg_1.jpg", "x": 500, "y": 245.5, "moveX": 100, "moveY": 50})",
       R"({"name": "1/rabbit", "x": 400, "y": 300, "moveY": -40})",
       {100, 0},
       {0, -40},
       0},
      {"vertical only, 60 / 30 = 2 s",
       R"({"name": "1/bg_1.jpg", "x": 500, "y": 245.5, "moveY": 60, "speed": 30})",
       R"({"name": "1/rabbit", "x": 400, "y": 300, "moveX": 150, "moveY": 9, "speed": 70})",
       {0, 60},
       {150, 0},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ActivityFolder folder(kFolder, {{"1/data.json", oneQuestion(c.bg, c.spine)}});
    open(folder.path());
    Node* bg = h.find("bg");
    Node* spine = h.find("spine");
    // The moves are relative, so the starting places must be read before the right card is tapped.
    const Vec2 bgFrom = bg->getPosition();
    const Vec2 spineFrom = spine->getPosition();
    tap(card("correct"));
    // An instant move has no halfway point. For the 2 s move the check comes after 1 s, where the
    // background must not have arrived yet.
    if (c.seconds > 0) {
      h.advance(c.seconds / 2);
      EXPECT_NE(bg->getPosition(), bgFrom + c.bgMove) << "still on its way";
    }
    h.advance(c.seconds / 2 + 0.05);
    EXPECT_NEAR(bg->getPositionX(), bgFrom.x + c.bgMove.x, 0.01);
    EXPECT_NEAR(bg->getPositionY(), bgFrom.y + c.bgMove.y, 0.01);
    EXPECT_NEAR(spine->getPositionX(), spineFrom.x + c.spineMove.x, 0.01);
    EXPECT_NEAR(spine->getPositionY(), spineFrom.y + c.spineMove.y, 0.01);
  }
}

TEST_F(GameC, ALoopingBackgroundScrollsFasterAfterTheRightWord) {
  ActivityFolder folder(
      kFolder, {{"1/data.json",
                 oneQuestion(R"({"name": "1/bg_2.jpg", "x": 525, "y": 245.5, "loop": 1, "speed": 30,
                        "speed_val": 3})",
                             R"({"name": "1/leaf", "x": 525, "y": 200, "ani": 2})")}});
  open(folder.path());
  for (const char* name : {"bg", "bg2"}) {
    // The scroll is found by its action tag 0 and must be a `Speed` action, whose rate can be
    // changed while it runs.
    auto* scroll = dynamic_cast<Speed*>(h.find(name)->getActionByTag(0));
    ASSERT_NE(scroll, nullptr) << name;
    EXPECT_FLOAT_EQ(scroll->getSpeed(), 1);
  }
  // The second picture hangs exactly one picture height below the first, so the two join without a
  // gap.
  EXPECT_FLOAT_EQ(h.find("bg2")->getPositionY(),
                  h.find("bg")->getPositionY() - h.find("bg")->getContentSize().height);
  tap(card("correct"));
  for (const char* name : {"bg", "bg2"}) {
    // `speed_val` is the new rate of the running scroll; both pictures must get it, or they would
    // drift apart.
    EXPECT_FLOAT_EQ(dynamic_cast<Speed*>(h.find(name)->getActionByTag(0))->getSpeed(), 3);
  }
}

// The opening narration ends with the first loop of the first right-answer animation, which
// says the whole phrase; the later questions have no narration left to cut.
TEST_F(GameC, TheNarrationIsCutByTheFirstRightAnswerOnly) {
  open();
  const std::string narration = kFolder + "narr_game_c.mp3";
  ASSERT_EQ(playedCount(narration), 1u);
  // -1 stands for no narration to stop, so at first the id must be a different value.
  ASSERT_NE(game->getNarrId(), -1);
  // Counts stops of single sounds and leaves out "stopAll". The recorded sounds are not cleared
  // here, so the total must stay at 1 through all three questions.
  const auto stops = [&] {
    return std::count_if(g.sounds.begin(), g.sounds.end(), [](const std::string& s) {
      return s.rfind("audio stop", 0) == 0 && s.find("stopAll") == std::string::npos;
    });
  };
  for (int q = 0; q < 3; ++q) {
    SCOPED_TRACE(q);
    const int snd = game->getGameData()[static_cast<size_t>(game->getDataIdx())].snd_idx;
    const std::string phrase = kFolder + "2_c_1_" + std::to_string(snd) + ".mp3";
    tap(card("correct"));
    // 0.1 s before the first loop ends the phrase must still be silent; the 0.2 s below lead just
    // past that moment.
    h.advance(cheer() - 0.1);
    EXPECT_EQ(playedCount(phrase), 0u);
    h.advance(0.2);
    EXPECT_EQ(playedCount(phrase), 1u);
    EXPECT_EQ(game->getNarrId(), -1);
    EXPECT_EQ(stops(), 1) << "only the first question stops the narration";
    // The card was tapped already and the question is closed, so this second tap does nothing; the
    // call serves to wait for the next question or the end.
    answer();
  }
  EXPECT_EQ(recorder.ends.size(), 1u);
}

TEST_F(GameC, AFileWithNothingToPlayEndsThePlayAtOnce) {
  // The only question has two words where four are needed, so it is left out and nothing remains
  // to play.
  ActivityFolder folder(kFolder, {{"1/data.json", R"({"data": [{"str": ["a", "b"]}]})"}});
  open(folder.path());
  EXPECT_EQ(recorder.ends.size(), 1u);
  EXPECT_TRUE(game->getItems().empty());
  EXPECT_EQ(log.count({"data[0] has 2 of 4 words"}), 1u);
}

}  // namespace

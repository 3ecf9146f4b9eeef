// Feedback that teaches ("gentle_feedback" on): a wrong answer in games A, B and C makes the
// friend think instead of cry, says what was chosen, then "다시 해 볼까요?"; after the second wrong
// try at an item the right answer pulses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/AppSwitch.h"
#include "Classes/course/KoreanGameA.h"
#include "Classes/course/KoreanGameB.h"
#include "Classes/course/KoreanGameC.h"
#include "Classes/widgets/MyMenuItem.h"
#include "FixedSeedClock.h"
#include "MiniGameTestSupport.h"
#include "engine/scene/Label.h"

namespace {

using engine::Vec2;

// Each test gives a wrong answer twice and reads the outcome from three places: the character's
// animation, the recorded sounds, and the pulse on the right answer. The sounds are cleared just
// before an answer, so a list holds only what that answer caused.
class Gentle : public minigametest::MiniGameTest {
 protected:
  // Until the id-based player is quiet: what was said since the sounds were cleared, in
  // order, without clicks and crosses.
  std::vector<std::string> saidUntilQuiet() {
    // Waits at most 480 frames, 8 s. At the limit it simply returns what was said so far, and the
    // comparison with the expected words decides.
    for (int i = 0; i < 60 * 8 && engine::Audio::player().activeCount() > 0; ++i) h.step();
    std::vector<std::string> out;
    for (const std::string& f : played()) {
      // game_base_6 is the sound of the cross, which sounds along with the spoken words and is no
      // part of them.
      if (f.find("snd_click") == std::string::npos && f.find("game_base_6") == std::string::npos)
        out.push_back(f);
    }
    return out;
  }
  static bool thinks(engine::SkeletonAnimation* character) {
    // The reaction plays on animation track 2. A missing character or an empty track counts as not
    // thinking.
    auto* entry = character ? character->getCurrent(2) : nullptr;
    return entry && entry->getAnimationName() == "think";
  }
  static bool pulses(engine::Node* node) {
    // The pulse is an action with its own tag, so other actions running on the same node are not
    // mistaken for it.
    return node && node->getActionByTag(KoreanFormat::kAnswerPulseTag) != nullptr;
  }
  // The whole list is compared, so a missing, extra or misplaced voice fails as well as a wrong
  // one. The order is the think sound, the chosen answer, then the invitation to try again.
  void expectTheGentleWords(const std::vector<std::string>& said, const std::string& character,
                            const std::string& chosen) {
    const std::vector<std::string> expected = {"game9_1/sound/" + character + "_think.mp3", chosen,
                                               "game9_1/sound/try_again.mp3"};
    EXPECT_EQ(said, expected);
    // Matching names say nothing about the files themselves, so each one is looked up too.
    for (const std::string& f : expected) {
      EXPECT_TRUE(engine::FileUtils::getInstance().exists(f)) << f;
    }
  }

  // Held as members, the switch and the fixed clock are in place before the test body builds its
  // game and stay until it is over.
  gametest::AppSwitch gentle{&host::AppConfig::gentleFeedback, true};
  gametest::FixedSeedClock seedClock;
};

TEST_F(Gentle, GameAThinksSaysTheSyllableAndShowsTheRightTileAfterTwoWrongTries) {
  auto* game = run(KoreanGameA::createLayer("game9_1/A/", 1, 2, 1));  // dodam
  h.advance(1.1);
  {
    std::vector<engine::Sprite*> wrong;
    // The tag tells the tiles apart: 1 is the right one for the gap being asked, -1 a wrong one.
    for (engine::Sprite* tile : game->items()) {
      if (tile->getTag() == -1) wrong.push_back(tile);
    }
    // Each of the two tries uses a different wrong tile, which shows that tries are counted for
    // the item and not for each tile.
    ASSERT_GE(wrong.size(), 2u);
    while (engine::Audio::player().activeCount() > 0) h.step();  // the narration
    const std::string syllable = wrong[0]->getChildByName<engine::Label>("label")->getString();
    // Cleared before the drag, so the list begins with the syllable said at pick-up. In full it
    // reads syllable, think, syllable, try again.
    g.sounds.clear();
    drag(wrong[0]->getPosition(), game->answerBox()->getPosition());
    EXPECT_TRUE(thinks(game->character()));
    h.advance(0.3);  // home again
    // One wrong try is not enough: no tile may pulse yet, not even the right one.
    for (engine::Sprite* tile : game->items()) EXPECT_FALSE(pulses(tile));
    const std::vector<std::string> said = saidUntilQuiet();
    // The tile's syllable was said when it was picked up, and again after the think.
    ASSERT_GE(said.size(), 3u);
    // The last three entries leave out the syllable from the pick-up.
    expectTheGentleWords({said.end() - 3, said.end()}, "dodam", game->syllableSound(syllable));

    h.advance(1.0);
    drag(wrong[1]->getPosition(), game->answerBox()->getPosition());
    h.advance(0.3);  // home again
    // After the second try exactly the right tile pulses, and the wrong ones stay still.
    for (engine::Sprite* tile : game->items()) EXPECT_EQ(pulses(tile), tile->getTag() == 1);
    EXPECT_EQ(playedCount("game9_1/sound/dodam_cry.mp3"), 0u);
  }
}

// The child answers again while the friend still talks about a wrong answer: that talk ends
// there, and nothing of it is said over the right answer.
TEST_F(Gentle, AnAnswerEndsWhatTheFriendStillSaysAboutTheOneBefore) {
  auto* game = run(KoreanGameA::createLayer("game9_1/A/", 1, 2, 1));  // dodam
  h.advance(1.1);
  engine::Sprite* wrong = nullptr;
  engine::Sprite* right = nullptr;
  for (engine::Sprite* tile : game->items()) {
    // Keeps the first wrong tile found; one is enough here.
    if (tile->getTag() == -1 && !wrong) wrong = tile;
    if (tile->getTag() == 1) right = tile;
  }
  ASSERT_NE(wrong, nullptr);
  ASSERT_NE(right, nullptr);
  while (engine::Audio::player().activeCount() > 0) h.step();  // the narration
  drag(wrong->getPosition(), game->answerBox()->getPosition());
  h.advance(0.3);  // home again, the friend still thinking aloud
  // Makes sure the talk is caught in the middle: the think sound has begun and the invitation has
  // not. Otherwise there would be nothing left to cut off and the checks below would prove
  // nothing.
  ASSERT_EQ(playedCount("game9_1/sound/dodam_think.mp3"), 1u);
  ASSERT_EQ(playedCount("game9_1/sound/try_again.mp3"), 0u);
  g.sounds.clear();
  drag(right->getPosition(), game->answerBox()->getPosition());
  // The voice already sounding has to be stopped, not just left to run out under the next one.
  EXPECT_NE(std::find(g.sounds.begin(), g.sounds.end(),
                      "audio stop game9_1/sound/dodam_think.mp3"),
            g.sounds.end());
  // The rest of the talk was still to come, so this listens until the player is quiet. A later
  // part that had not been cancelled would turn up here.
  for (const std::string& f : saidUntilQuiet()) {
    EXPECT_EQ(f.find("try_again"), std::string::npos) << f;
    EXPECT_EQ(f.find("_think"), std::string::npos) << f;
  }
}

TEST_F(Gentle, GameBThinksSaysTheWordAndShowsTheRightWordAfterTwoWrongTries) {
  auto* game = run(KoreanGameB::createLayer("game9_1/B/", 1, 1));
  h.advance(1.1);
  while (engine::Audio::player().activeCount() > 0) h.step();
  engine::Sprite* bubble = game->bubbles()[0];
  std::vector<int> distractors;
  int right = -1;
  // A word button with tag -1 fits no bubble, while the one with the bubble's own tag is its right
  // answer. The index k is shared by a button and the character that holds its word.
  for (int k = 0; k < 5; ++k) {
    const int tag = game->wordButtons()[k]->getTag();
    if (tag == -1) distractors.push_back(k);
    if (tag == bubble->getTag()) right = k;
  }
  ASSERT_EQ(distractors.size(), 2u);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int k = distractors[static_cast<size_t>(attempt)];
    engine::SkeletonAnimation* character = game->characters()[static_cast<size_t>(k)];
    g.sounds.clear();
    // The drag needs screen positions, and world positions stay right even if the bubble or the
    // character sits inside a moved node.
    drag(h.worldPosition(bubble), h.worldPosition(character));
    EXPECT_TRUE(thinks(character));
    // Checked straight after the drop: no pulse on attempt 0, a pulse on attempt 1.
    EXPECT_EQ(pulses(game->wordButtons()[static_cast<size_t>(right)]), attempt == 1);
    // The voice file's key is derived from the character's node name, and the word's sound file is
    // kept in the button's user string.
    expectTheGentleWords(saidUntilQuiet(), characterKey(KoreanGameB::getCharacterName(
                                               character->getName())),
                         game->wordButtons()[k]->getUserString());
    h.advance(1.0);
  }
  EXPECT_EQ(playedCount("game9_1/sound/" + game->characters()[distractors[0]]->getName() +
                        "_cry.mp3"),
            0u);
}

TEST_F(Gentle, GameCThinksSaysTheCardAndShowsTheRightCardAfterTwoWrongTries) {
  auto* game = run(KoreanGameC::createLayer("game9_1/C/", 1, 1));
  h.step();
  while (engine::Audio::player().activeCount() > 0) h.step();
  std::vector<MyMenuItem*> wrong;
  MyMenuItem* right = nullptr;
  for (MyMenuItem* item : game->getItems()) {
    // The cards are told apart by node name, because their tag is already used as the index of the
    // character each belongs to.
    if (item->getName() == "wrong") wrong.push_back(item);
    if (item->getName() == "correct") right = item;
  }
  ASSERT_EQ(wrong.size(), 3u);
  for (int attempt = 0; attempt < 2; ++attempt) {
    MyMenuItem* card = wrong[static_cast<size_t>(attempt)];
    engine::SkeletonAnimation* character =
        game->getCharacters().at(static_cast<size_t>(card->getTag()));
    const Vec2 at = h.worldPosition(card);
    g.sounds.clear();
    h.tap(at.x, at.y);
    EXPECT_TRUE(thinks(character));
    EXPECT_EQ(pulses(right), attempt == 1);
    const std::vector<std::string> said = saidUntilQuiet();
    // A tap has no pick-up, so unlike in game A there are exactly three sounds and the chosen word
    // comes only once.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_NE(said[1].find("game9_1/C/2_c_1_"), std::string::npos) << said[1];  // the card's word
    // The middle entry is compared with itself here, so this call checks the first and last
    // voices. The chosen card's word is covered by the check just above.
    expectTheGentleWords(
        said, characterKey(KoreanGameC::getCharacterName(character->getName())), said[1]);
    h.advance(1.0);
  }
}

}  // namespace

// Reading and dealing game B's words: the real course file, the two different distractors, the
// groups that never supply them, and every way a file can fail to supply a deal.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Classes/course/KoreanGameBData.h"
#include "engine/asset/FileUtils.h"

namespace {

// Two steps are tested. `readGameBData` turns the file's eight groups into the answers of one play
// and a list of possible distractors, and `gameBCandidates` takes three answers and two
// distractors from those lists. The second step works on plain lists, so its tests need no data
// text. Failure shows in a different way in each: the reader sets an error and leaves both lists
// empty, the dealer returns an empty list.
const char* kFile = "game9_1/B/data.json";
const char* kPath = "game9_1/B/";

// Keeps order and duplicates, so a comparison also checks the sequence in which words were read or
// dealt.
std::vector<std::string> wordsOf(const std::vector<KOREAN_GAMEB_DATA>& list) {
  std::vector<std::string> words;
  for (const auto& w : list) words.push_back(w.word);
  return words;
}

// A data file of eight groups; `groups` replaces the ones it names.
std::string eightGroups(const std::vector<std::pair<int, std::string>>& groups) {
  // Three words is the least a play's own group may have, so untouched groups are valid. Indexes
  // in `groups` must lie in 0 to 7, as they are used unchecked.
  std::vector<std::string> lists(8, R"(["a", "b", "c"])");
  for (const auto& [i, list] : groups) lists[i] = list;
  std::string text = R"({"data": [)";
  for (size_t i = 0; i < lists.size(); ++i) {
    text += (i ? ", " : "") + std::string(R"({"list": )") + lists[i] + "}";
  }
  return text + "]}";
}

TEST(KoreanGameBData, ReadsThisPlaysGroupAndTheAllowedDistractors) {
  engine::FileUtils::getInstance().setSearchRoot(HANGUL_ASSET_DIR);
  const std::string text = engine::FileUtils::getInstance().readText(kFile);
  if (text.empty()) GTEST_SKIP() << "asset folder not built";

  const GameBData play1 = readGameBData(kFile, text, kPath, 1, 1);
  ASSERT_EQ(play1.error, "");
  // Each course has two groups, one per play: 1 * 2 + (1 - 1) = 2 here, 3 for play 2 and 4 for
  // course index 2, play 1.
  EXPECT_EQ(play1.group, 2);
  EXPECT_EQ(wordsOf(play1.answers), (std::vector<std::string>{"오리", "사자", "돼지", "여우"}));
  // File names count course, play and word from 1, so the second word of course index 1, play 1 is
  // b_2-1_2.
  EXPECT_EQ(play1.answers[1].image, "b_2-1_2.png");
  EXPECT_EQ(play1.answers[1].smallImage, "s_b_2-1_2.png");
  EXPECT_EQ(play1.answers[1].sound, "game9_1/B/2_b_1_2.mp3");
  // Groups 0, 1, 3, 5, 7; never 4 (구름 ...) or 6 (버스 ...).
  EXPECT_EQ(
      wordsOf(play1.wrong),
      (std::vector<std::string>{"모자", "양말", "신발", "시계", "우산", "의자", "포도", "수박",
                                "당근", "우유", "연필", "가위", "공책", "거울", "풍선", "인형"}));
  // Only answers carry a sound path; for a distractor it stays empty.
  for (const auto& w : play1.wrong) EXPECT_EQ(w.sound, "") << w.word;

  const GameBData play2 = readGameBData(kFile, text, kPath, 1, 2);
  ASSERT_EQ(play2.error, "");
  EXPECT_EQ(play2.group, 3);
  EXPECT_EQ(play2.answers[3].sound, "game9_1/B/2_b_2_4.mp3");
  EXPECT_EQ(play2.answers[3].image, "b_2-2_4.png");
}

TEST(KoreanGameBData, GroupFourCanBeThisPlaysAnswersWhileSixStaysOut) {
  // Course index 2, play 1 is group 4: its words are the answers; group 6 is still left out.
  const GameBData data = readGameBData(
      "f.json", eightGroups({{4, R"(["x", "y", "z"])"}, {6, R"(["six"])"}}), "B/", 2, 1);
  ASSERT_EQ(data.error, "");
  EXPECT_EQ(wordsOf(data.answers), (std::vector<std::string>{"x", "y", "z"}));
  for (const auto& w : data.wrong) EXPECT_NE(w.word, "six");
  // Of eight groups, the play's own and group 6 drop out, leaving six groups of three words.
  EXPECT_EQ(data.wrong.size(), 6u * 3u);
}

TEST(KoreanGameBData, CandidatesAreTheAnswersThenTwoDifferentDistractors) {
  auto list = [](std::initializer_list<const char*> words) {
    std::vector<KOREAN_GAMEB_DATA> out;
    for (const char* w : words) out.push_back({w, "", "", ""});
    return out;
  };
  const auto answers = list({"a1", "a2", "a3", "a4"});
  // The second "w" is skipped as a repeat. "a1" is taken although it is an answer too: distractors
  // need only differ from each other. "a4" and "v" are not needed.
  EXPECT_EQ(wordsOf(gameBCandidates(answers, list({"w", "w", "a1", "v"}))),
            (std::vector<std::string>{"a1", "a2", "a3", "w", "a1"}));
  // Two copies of one word count as one distractor, and the result is empty rather than a shorter
  // deal.
  EXPECT_TRUE(gameBCandidates(answers, list({"w", "w"})).empty());
  EXPECT_TRUE(gameBCandidates(answers, list({})).empty());
  EXPECT_TRUE(gameBCandidates(list({"a1", "a2"}), list({"w", "v"})).empty());
}

TEST(KoreanGameBData, DataThatCannotBeDealtNamesFileAndKey) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Play 1 of course index 1: group 2.
  const std::vector<Case> cases = {
      {"{\"data\": [", "f.json: does not parse"},
      {R"({"groups": []})", "f.json: data: missing or not an array"},
      {R"({"data": [{"list": ["a", "b", "c"]}, {"list": ["d", "e"]}]})",
       "f.json: data[2].list: missing"},
      {eightGroups({{2, R"(["x", "y"])"}}), "f.json: data[2].list: fewer than three words"},
      {eightGroups({{5, R"({"x": 1})"}}),
       "f.json: data[5].list: missing or not an array of strings"},
      {eightGroups({{6, R"(["x", 2])"}}),
       "f.json: data[6].list: missing or not an array of strings"},
      // Only groups 4 and 6 hold other words: no distractor at all.
      {eightGroups({{0, "[]"}, {1, "[]"}, {3, "[]"}, {5, "[]"}, {7, "[]"}}),
       "f.json: data: fewer than two different distractors"},
      {eightGroups({{0, R"(["w"])"}, {1, R"(["w", "w"])"}, {3, "[]"}, {5, "[]"}, {7, "[]"}}),
       "f.json: data: fewer than two different distractors"},
  };
  // A group whose words are not dealt must still be well formed: group 6 with a number in its list
  // is an error, while an empty list in a distractor group is not.
  for (const Case& c : cases) {
    const GameBData data = readGameBData("f.json", c.text, "B/", 1, 1);
    EXPECT_EQ(data.error.rfind(c.error, 0), 0u) << c.text << "\n  gave: " << data.error;
    // Both lists stay empty even when the play's own group was fine and only the distractors were
    // lacking.
    EXPECT_TRUE(data.answers.empty() && data.wrong.empty()) << c.text;
  }
}

}  // namespace

// Reading game A's words: the real course file, and every way a file can fail to supply a
// playable word, each named by file and key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/course/KoreanGameAData.h"
#include "engine/asset/FileUtils.h"

namespace {

// `readGameAData` takes the text itself and uses the file name only for its messages and results,
// so just the first test needs the asset folder. The tests hand it a text, a zero-based course
// index and a play number, and get back either words made of boxes or an error. Both outcomes are
// checked together: an empty error comes with words, an error comes with none.
const char* kFile = "game9_1/A/data.json";

TEST(KoreanGameAData, ReadsTheWordsOfEachPlayWithTheirSounds) {
  engine::FileUtils::getInstance().setSearchRoot(HANGUL_ASSET_DIR);
  const std::string text = engine::FileUtils::getInstance().readText(kFile);
  if (text.empty()) GTEST_SKIP() << "asset folder not built";

  // Course index 1 and play 1 select the key 2-A-1: the index counts from 0, the course in the key
  // from 1.
  const GameAData play1 = readGameAData(kFile, text, 1, 1);
  ASSERT_EQ(play1.error, "");
  std::vector<size_t> boxes;
  for (const auto& word : play1.words) boxes.push_back(word.size());
  EXPECT_EQ(boxes, (std::vector<size_t>{1, 2, 2, 3, 4}));
  EXPECT_EQ(play1.words[0][0].correct, "달");
  EXPECT_EQ(play1.words[0][0].list, (std::vector<std::string>{"달", "말", "발", "살"}));
  for (size_t i = 0; i < play1.words.size(); ++i) {
    for (const auto& box : play1.words[i]) {
      // The sound belongs to the word, not the box: all boxes of the third word expect 2_a_1_3.
      EXPECT_EQ(box.sound, "2_a_1_" + std::to_string(i + 1));
    }
  }

  const GameAData play2 = readGameAData(kFile, text, 1, 2);
  ASSERT_EQ(play2.error, "");
  EXPECT_EQ(play2.words[4][3].correct, "레");
  EXPECT_EQ(play2.words[4][3].sound, "2_a_2_5");
}

TEST(KoreanGameAData, ARightSyllableTwiceIsPlayable) {
  const GameAData data = readGameAData(
      "f.json", R"({"1-A-2": [[{"correct": "나", "list": ["나", "나", "다", "라"]}]]})", 0, 2);
  ASSERT_EQ(data.error, "");
  EXPECT_EQ(data.words[0][0].sound, "1_a_2_1");
}

TEST(KoreanGameAData, DataThatCannotBePlayedNamesFileAndKey) {
  const std::string box = R"({"correct": "가", "list": ["가", "나", "다", "라"]})";
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{\"2-A-1\": [", "f.json: does not parse"},
      {"[]", "f.json: does not parse (not a JSON object)"},
      {R"({"2-A-2": [[)" + box + "]]}", "f.json: 2-A-1: missing"},
      {R"({"2-A-1": {}})", "f.json: 2-A-1: not an array of words"},
      {R"({"2-A-1": []})", "f.json: 2-A-1: no words"},
      {R"({"2-A-1": [[)" + box + "], []]}", "f.json: 2-A-1[1]: not an array of one to four boxes"},
      {R"({"2-A-1": [[)" + box + "," + box + "," + box + "," + box + "," + box + "]]}",
       "f.json: 2-A-1[0]: not an array of one to four boxes"},
      {R"({"2-A-1": [[7]]})", "f.json: 2-A-1[0][0]: not an object"},
      {R"({"2-A-1": [[{"list": ["가", "나", "다", "라"]}]]})",
       "f.json: 2-A-1[0][0].correct: missing or not a string"},
      {R"({"2-A-1": [[)" + box + R"(, {"correct": "가", "list": ["가", "나", "다"]}]]})",
       "f.json: 2-A-1[0][1].list: not four strings"},
      {R"({"2-A-1": [[{"correct": "가", "list": ["가", "나", "다", 4]}]]})",
       "f.json: 2-A-1[0][0].list: not four strings"},
      {R"({"2-A-1": [[{"correct": "마", "list": ["가", "나", "다", "라"]}]]})",
       "f.json: 2-A-1[0][0].list: does not hold \"마\""},
  };
  for (const Case& c : cases) {
    const GameAData data = readGameAData("f.json", c.text, 1, 1);
    // `rfind` from position 0 gives 0 only if the error starts with the expected text, so parser
    // details may follow "does not parse".
    EXPECT_EQ(data.error.rfind(c.error, 0), 0u) << c.text << "\n  gave: " << data.error;
    // A word read before the bad one must be dropped too, as in the case whose second word is
    // `[]`.
    EXPECT_TRUE(data.words.empty()) << c.text;
  }
}

}  // namespace

// Reading game C's data files: fields and their defaults, and what is left out of a file that
// cannot be played as it stands.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/course/KoreanGameCData.h"
#include "tests/LogCapture.h"

namespace {

// Gives each test a temporary folder of its own, so that tests running at the same time do not
// overwrite each other's data.json.
class GameCData : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so the pattern must be a writable array; a
    // pointer to a string literal would not do.
    char pattern[] = "/tmp/hangul-gamec-XXXXXX";
    _dir = mkdtemp(pattern);
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the file has to go first. A test that wrote no file
    // just gets an ignored error here.
    std::remove(file().c_str());
    rmdir(_dir.c_str());
  }

  std::string file() const { return _dir + "/data.json"; }
  std::vector<KOREAN_GAMEC_DATA> read(const std::string& json) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Opening it also empties it, so one test can call read repeatedly.
    std::ofstream(file()) << json;
    return readGameCData(file());
  }

  LogCapture log;

 private:
  std::string _dir;
};

// Four words are what an entry needs to be kept, so this is the smallest playable question.
const char* const kWords = R"("str": ["a", "b", "c", "d"])";

std::string entries(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) {
    // snd_idx counts from 1 and so identifies a question in the result: of entries(5), a result of
    // 1, 2, 3 shows that the first three were kept in order.
    list +=
        std::string(i ? "," : "") + R"({"snd_idx": )" + std::to_string(i + 1) + ", " + kWords + "}";
  }
  return R"({"data": [)" + list + "]}";
}

TEST_F(GameCData, ReadsEveryFieldAndDefaultsTheMissingOnes) {
  const auto q = read(R"({"data": [{
      "bg": {"name": "1/bg.jpg", "x": 655, "y": 245.5, "moveX": -120, "moveY": 7, "speed": 60,
             "loop": 1, "speed_val": 2.5},
      "spine": {"name": "1/rabbit", "ani": 3},
      "text": {"name": "1/text.png", "x": 1.5},
      "leaf": {"name": "ignored", "cnt": 2, "x": 80, "y": 62},
      "str": ["깡충깡충", "엉금엉금", "뒤뚱뒤뚱", "데굴데굴"], "snd_idx": 4},
    {"str": ["a", "b", "c", "d"], "leaf": {"x": 1}}]})");
  ASSERT_EQ(q.size(), 2u);
  const KOREAN_GAMEC_ITEM& bg = q[0].bg;
  EXPECT_EQ(bg.name, "1/bg.jpg");
  EXPECT_FLOAT_EQ(bg.x, 655);
  EXPECT_FLOAT_EQ(bg.y, 245.5f);
  EXPECT_EQ(bg.moveX, -120);
  EXPECT_EQ(bg.moveY, 7);
  EXPECT_EQ(bg.speed, 60);
  EXPECT_TRUE(bg.loop);
  EXPECT_FLOAT_EQ(bg.speed_val, 2.5f);
  EXPECT_EQ(q[0].spine.name, "1/rabbit");
  EXPECT_EQ(q[0].spine.ani, 3);
  // The spine object is there but has no speed, so single missing keys get defaults as well as
  // whole missing objects.
  EXPECT_EQ(q[0].spine.speed, 0);
  EXPECT_FLOAT_EQ(q[0].text.x, 1.5f);
  EXPECT_EQ(q[0].leaf.name, "leaf/leaf2") << "cnt names the leaf, whatever name says";
  EXPECT_FLOAT_EQ(q[0].leaf.y, 62);
  EXPECT_EQ(q[0].str, (std::vector<std::string>{"깡충깡충", "엉금엉금", "뒤뚱뒤뚱", "데굴데굴"}));
  EXPECT_EQ(q[0].snd_idx, 4);

  // This entry has no bg, spine or text at all, and must still be kept because its four words are
  // complete.
  const KOREAN_GAMEC_DATA& bare = q[1];
  EXPECT_EQ(bare.leaf.name, "leaf/leaf0") << "a leaf without cnt";
  EXPECT_EQ(bare.bg.name, "");
  // The default animation is 1, unlike the other numbers, which default to 0.
  EXPECT_EQ(bare.spine.ani, 1);
  EXPECT_FALSE(bare.bg.loop);
  EXPECT_EQ(bare.snd_idx, 0);
}

// Keys of the wrong type keep their defaults instead of tripping rapidjson: a loop of true or
// 2 is no loop, a float where an integer belongs is no value, a number past float's range too.
TEST_F(GameCData, WrongTypesKeepTheDefaults) {
  // 1e300 is far beyond the largest float, about 3.4e38, and 4294967296 is 2 to the power of 32,
  // one more than 32 bits can hold.
  const auto q = read(R"({"data": [{
      "bg": {"name": 5, "x": "1", "y": 1e300, "loop": true, "moveX": 1.5, "speed": 4294967296},
      "spine": {"loop": 2, "ani": null}, "leaf": {"cnt": "3"}, "text": [],
      "str": ["a", 1, "b", "c", "d"], "snd_idx": "2"}]})");
  // Skipping the number 1 still leaves four words, so the entry stays playable despite all its
  // wrong types.
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].bg.name, "");
  EXPECT_FLOAT_EQ(q[0].bg.x, 0);
  EXPECT_FLOAT_EQ(q[0].bg.y, 0);
  EXPECT_FALSE(q[0].bg.loop);
  EXPECT_EQ(q[0].bg.moveX, 0);
  EXPECT_EQ(q[0].bg.speed, 0);
  EXPECT_FALSE(q[0].spine.loop);
  EXPECT_EQ(q[0].spine.ani, 1);
  EXPECT_EQ(q[0].leaf.name, "leaf/leaf0");
  EXPECT_EQ(q[0].str, (std::vector<std::string>{"a", "b", "c", "d"})) << "non-strings skipped";
  EXPECT_EQ(q[0].snd_idx, 0);
}

// What a file that cannot be played as it stands yields, and the line that says so.
TEST_F(GameCData, UnplayableFilesAndEntriesAreLeftOutWithALogLine) {
  // The row with 100000 nested brackets would exhaust the stack of a parser that calls itself for
  // every level; here it must end as an ordinary parse failure.
  const struct {
    const char* what;
    std::string json;
    std::vector<int> sounds;  // snd_idx of the questions kept
    std::vector<std::string> logged;
  } cases[] = {
      {"not JSON", "{\"data\": [", {}, {"does not parse", "no questions"}},
      {"not an object", "[1, 2]", {}, {"does not parse", "no questions"}},
      {"deeply nested",
       std::string(100000, '[') + std::string(100000, ']'),
       {},
       {"does not parse"}},
      {"data not a list", R"({"data": {}})", {}, {"no \"data\" list"}},
      {"empty list", R"({"data": []})", {}, {}},
      {"one", entries(1), {1}, {}},
      {"three", entries(3), {1, 2, 3}, {}},
      {"five: the first three", entries(5), {1, 2, 3}, {"more than 3 questions, data[3]"}},
      {"short and non-object entries dropped",
       R"({"data": [{"snd_idx": 1, "str": ["a", "b", "c"]}, 7,
                    {"snd_idx": 2, "str": ["a", "b", "c", "d", "e"]}]})",
       {2},
       {"data[0] has 3 of 4 words", "data[1] has 0 of 4 words"}},
      {"dropped entries do not count towards three",
       R"({"data": [{"str": []}, {"snd_idx": 1, "str": ["a", "b", "c", "d"]},
                    {"snd_idx": 2, "str": ["a", "b", "c", "d"]},
                    {"snd_idx": 3, "str": ["a", "b", "c", "d"]}]})",
       {1, 2, 3},
       {"data[0] has 0 of 4 words"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture is shared by all rows, so lines of the previous row would otherwise be counted
    // in this one.
    log.clear();
    std::vector<int> sounds;
    for (const auto& q : read(c.json)) sounds.push_back(q.snd_idx);
    EXPECT_EQ(sounds, c.sounds);
    // Each expected text must appear in exactly one line, and that line must name the file as
    // well.
    for (const auto& line : c.logged) EXPECT_EQ(log.count({file(), line}), 1u) << line;
    // Where lines are expected, the total must equal the number that name the file, so no line may
    // leave the path out. Where none are expected, the total must be 0.
    EXPECT_EQ(log.lines().size(), c.logged.empty() ? 0u : log.count({file()}));
    if (c.logged.empty()) {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

TEST_F(GameCData, AMissingFileGivesNoQuestions) {
  EXPECT_TRUE(readGameCData(file() + ".absent").empty());
  // The second read is deliberate: both give an empty list, but together they may log the missing
  // file only once.
  EXPECT_TRUE(readGameCData(file() + ".absent").empty());
  EXPECT_EQ(log.count({"data.json.absent"}), 1u) << "one line names the missing file";
}

}  // namespace

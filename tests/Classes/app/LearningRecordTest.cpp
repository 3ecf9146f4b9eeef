// The learning record: rows written on its worker and read back by the next open, what it
// says a child knows, the minutes of the last seven days, a file that is not a record of ours,
// and the report.

#include "Classes/app/LearningRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../LogCapture.h"
#include "../support/GameTestSupport.h"
#include "engine/base/Random.h"
#include "engine/setup/Backends.h"
#include "engine/store/Database.h"
#include "engine/testing/Harness.h"

namespace {

// Gives each test a folder of its own, a database backend and a clock that moves only when the
// test changes now. Records are opened on one file path, so a test can write with one record, let
// it go and read the rows back with another.
class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::installDatabase();
    // The record takes its times from this clock: adding 150 to now between the start and end of a
    // step makes 2.5 minutes of play.
    engine::setSeedClock([this] { return now; });
  }
  // The clock function holds this, which is gone after the test, so it must be taken out again.
  void TearDown() override { engine::setSeedClock(nullptr); }

  std::string file() const { return g.dir() + "/learning.sqlite"; }
  // A record opened on the file, its read come back.
  std::unique_ptr<LearningRecord> opened() {
    auto r = std::make_unique<LearningRecord>();
    r->open(file());
    // The read runs on the record's worker. After the flush and one frame its result should be in,
    // and a record that is not loaded is reported here instead of through odd answers later on.
    r->flush();
    h.step();
    EXPECT_TRUE(r->isLoaded());
    return r;
  }
  static LearningAnswer answer(const char* activity, const char* item, const char* answer,
                               bool right, int attempt) {
    LearningAnswer a;
    a.course = 1;
    a.step = 1;
    a.activity = activity;
    a.item = item;
    a.answer = answer;
    // A wrong try always picks "x", which is what the choice column of the exported file shows.
    a.choice = right ? answer : "x";
    a.right = right;
    a.attempt = attempt;
    return a;
  }
  // Asked once: wrong `wrongTries` times, then right.
  static void ask(LearningRecord& r, const char* activity, const char* item, const char* answer,
                  int wrongTries) {
    // Tries count from 1: with wrongTries 2 there are wrong tries 1 and 2, then the right one as
    // try 3. The call is qualified because the parameter answer hides the function of that name.
    for (int i = 1; i <= wrongTries; ++i) r.answer(Record::answer(activity, item, answer, false, i));
    r.answer(Record::answer(activity, item, answer, true, wrongTries + 1));
  }

  LogCapture log;
  gametest::GameState g;
  engine::testing::Harness h;
  // In UTC this is 2026-12-23 04:26:40, the time expected in the exported rows.
  unsigned now = 1798000000;
};

TEST_F(Record, WhatItWasToldIsReadBackByTheNextOpenAndSaysWhatTheChildKnows) {
  {
    auto r = opened();
    // known: right at the first try twice; practise: wrong at a first try of the last two;
    // learning: right once; "바나나" is known after a wrong start long ago.
    ask(*r, "A", "나무", "무", 0);
    ask(*r, "A", "나무", "무", 0);
    ask(*r, "B", "오리", "오리", 1);
    ask(*r, "B", "오리", "오리", 0);
    ask(*r, "C", "깡충깡충", "깡충깡충", 0);
    ask(*r, "A", "바나나", "나", 2);
    ask(*r, "A", "바나나", "나", 0);
    ask(*r, "A", "바나나", "나", 0);
    r->stepStarted(1, 1, "KoreanGameA");
    now += 150;
    r->stepEnded(1, 1);
    // Course 1 is finished twice and course 0 once: the summary counts 3 completions, while
    // finishedCourses is a set and holds the two numbers.
    r->courseFinished(1);
    r->courseFinished(1);
    r->courseFinished(0);
    r->flush();
  }
  auto r = opened();
  // One row for each try, not for each question: 2 for 나무, 3 for 오리, 1 for 깡충깡충 and 5 for 바나나.
  EXPECT_EQ(r->answers().size(), 11u);
  EXPECT_EQ(r->wordState("A", "나무"), LearningState::Known);
  EXPECT_EQ(r->wordState("B", "오리"), LearningState::Practise);
  EXPECT_EQ(r->wordState("C", "깡충깡충"), LearningState::Learning);
  EXPECT_EQ(r->wordState("A", "바나나"), LearningState::Known);
  EXPECT_EQ(r->wordState("B", "나무"), LearningState::New);  // asked in game A only
  EXPECT_EQ(r->finishedCourses(), (std::set<int>{0, 1}));

  const LearningSummary s = r->summary(now);
  EXPECT_EQ(s.coursesCompleted, 3);
  EXPECT_DOUBLE_EQ(s.minutesPlayed, 2.5);
  ASSERT_EQ(s.minutesPerDay.size(), 7u);
  EXPECT_DOUBLE_EQ(s.minutesPerDay[6], 2.5);  // today, the last bar
  ASSERT_EQ(s.words.size(), 4u);
  // Words stand in the order they were first asked, so the fourth is 바나나. It was asked three times
  // with 3, 1 and 1 tries, which makes 5 tries and 2 right at the first.
  EXPECT_EQ(s.words[3].word, "바나나");
  EXPECT_EQ(s.words[3].tries, 5);
  EXPECT_EQ(s.words[3].asked, 3);
  EXPECT_EQ(s.words[3].rightFirstTry, 2);
  ASSERT_EQ(s.syllables.size(), 2u);  // game A's missing syllables only
  EXPECT_EQ(s.syllables[1].syllable, "나");
  // The syllable counts tries, not questions: three right ones and the two wrong ones before the
  // first of them.
  EXPECT_EQ(s.syllables[1].right, 3);
  EXPECT_EQ(s.syllables[1].wrong, 2);

  // A week later that play is outside the bars; reset forgets everything, in the file too.
  EXPECT_DOUBLE_EQ(r->summary(now + 7 * 86400).minutesPerDay[6], 0);
  r->reset();
  r->flush();
  // Each check opens the file anew, so it sees what the reset left there and not the memory of r.
  EXPECT_TRUE(opened()->answers().empty());
  EXPECT_TRUE(opened()->finishedCourses().empty());
}

TEST_F(Record, WhatIsToldBeforeTheFileIsReadComesAfterIt) {
  {
    auto r = opened();
    ask(*r, "A", "달", "달", 0);
    r->flush();
  }
  LearningRecord r;
  r.open(file());
  ask(r, "A", "달", "달", 1);  // the read has not come back yet
  r.flush();
  h.step();
  // The stored row comes first, then the two tries told before the read was back. Replacing the
  // list with what was read would lose those two, and appending the read rows would put the newest
  // tries first.
  ASSERT_EQ(r.answers().size(), 3u);
  EXPECT_EQ(r.answers()[0].attempt, 1);
  EXPECT_TRUE(r.answers()[0].right);
  EXPECT_EQ(r.answers()[2].attempt, 2);
  EXPECT_EQ(r.wordState("A", "달"), LearningState::Practise);
}

TEST_F(Record, AFileThatIsNotARecordIsSetAsideAndANewOneBegins) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The header is given with its length of 16, because it ends in a zero byte at which a plain C
  // string would be cut off.
  const Case cases[] = {
      {"text", "these are not the rows you are looking for\n"},
      {"a truncated database", std::string("SQLite format 3\0", 16) + std::string(84, '\1')},
  };
  for (const Case& c : cases) {
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << c.bytes;
    // Cleared for each case, so the count of one below belongs to this file alone.
    log.clear();
    auto r = opened();
    EXPECT_EQ(log.count({"learning record", "set aside as", ".corrupt"}), 1u) << c.what;
    std::ifstream aside(file() + ".corrupt", std::ios::binary);
    EXPECT_TRUE(aside.good()) << c.what;
    ask(*r, "C", "훨훨", "훨훨", 0);
    r->flush();
    // This resets the pointer and so closes the record; r->reset() would wipe its contents
    // instead.
    r.reset();
    EXPECT_EQ(opened()->answers().size(), 1u) << c.what;
    // Both files go, so that the next case begins with neither a record nor one set aside.
    std::remove((file() + ".corrupt").c_str());
    std::remove(file().c_str());
  }
}

TEST_F(Record, ARecordOfALaterSchemaIsKeptAsItIsAndPlayGoesOnInMemory) {
  {
    // The block closes this connection before the record opens the file.
    std::string error;
    auto db = engine::openDatabase(file(), &error);
    ASSERT_TRUE(db) << error;
    ASSERT_TRUE(db->script("CREATE TABLE answers (x); PRAGMA user_version = 99;", &error));
  }
  auto r = opened();
  EXPECT_EQ(log.count({"learning record", "schema 99 is newer"}), 1u);
  ask(*r, "A", "별", "별", 0);
  EXPECT_EQ(r->answers().size(), 1u);
  r->flush();
  std::string error;
  auto db = engine::openDatabase(file(), &error);
  ASSERT_TRUE(db) << error;
  // Starts at 0, so a query that yields no row fails the comparison with 99.
  int64_t version = 0;
  db->run("PRAGMA user_version", {}, [&](const engine::DbRow& row) { version = engine::dbInt(row, 0); },
          &error);
  EXPECT_EQ(version, 99);
}

TEST_F(Record, TheReportAndTheExportReadTheFile) {
  {
    auto r = opened();
    ask(*r, "A", "사과", "과", 1);
    ask(*r, "B", "포도, \"청포도\"", "포도, \"청포도\"", 0);
    r->stepStarted(1, 1, "KoreanGameA");
    // 90 seconds make the 1.5 minutes of the report. The answers were told before the clock moved,
    // so their rows carry the earlier time.
    now += 90;
    r->stepEnded(1, 1);
    r->courseFinished(1);
    r->flush();
  }
  std::string json, error;
  ASSERT_TRUE(LearningRecord::reportJson(file(), now, &json, &error)) << error;
  // 사과 took two tries and was not right at the first, hence "practise". Quotes inside a word are
  // escaped, and 포도 adds no syllable because it was asked in game B.
  EXPECT_EQ(json,
            "{\"courses_completed\":1,\"minutes_played\":1.5,\"words\":["
            "{\"word\":\"사과\",\"activity\":\"A\",\"tries\":2,\"right_first_try\":0,"
            "\"state\":\"practise\"},"
            "{\"word\":\"포도, \\\"청포도\\\"\",\"activity\":\"B\",\"tries\":1,"
            "\"right_first_try\":1,\"state\":\"learning\"}],"
            "\"syllables\":[{\"syllable\":\"과\",\"right\":1,\"wrong\":1}]}\n");
  const std::string csv = g.dir() + "/a.csv";
  ASSERT_TRUE(LearningRecord::exportCsv(file(), csv, &error)) << error;
  std::ifstream in(csv, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  // Lines end in CR LF. A field with a comma or a quote is put in quotes and its own quotes are
  // doubled, while plain fields stay bare.
  EXPECT_EQ(text,
            "time,course,step,activity,item,answer,choice,right,try\r\n"
            "2026-12-23T04:26:40Z,1,1,A,사과,과,x,0,1\r\n"
            "2026-12-23T04:26:40Z,1,1,A,사과,과,과,1,2\r\n"
            "2026-12-23T04:26:40Z,1,1,B,\"포도, \"\"청포도\"\"\",\"포도, \"\"청포도\"\"\","
            "\"포도, \"\"청포도\"\"\",1,1\r\n");
  // No file: an empty record.
  ASSERT_TRUE(LearningRecord::reportJson(g.dir() + "/none.sqlite", now, &json, &error));
  EXPECT_EQ(json,
            "{\"courses_completed\":0,\"minutes_played\":0.0,\"words\":[],\"syllables\":[]}\n");
  // Here the folder of the target is missing, and the message has to name the target, not the
  // record.
  EXPECT_FALSE(LearningRecord::exportCsv(file(), g.dir() + "/no/such/a.csv", &error));
  EXPECT_EQ(error, g.dir() + "/no/such/a.csv: cannot be written");
}

}  // namespace

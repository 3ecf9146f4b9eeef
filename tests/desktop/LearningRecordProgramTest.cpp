// The learning record of whole runs: an autoplayed course with mistakes leaves every answer of
// its trace in learning.sqlite, --learning-report and --learning-export read it back, a run
// killed in mid-course keeps what it had answered, and a truncated record is set aside.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <thread>

#include "ProgramTestSupport.h"

namespace {

using programtest::has;
using programtest::Line;
using programtest::parseJson;

class LearningRecordProgram : public programtest::ProgramTest {
 protected:
  std::string record() const { return path("data") + "/learning.sqlite"; }
  std::string report() {
    EXPECT_EQ(run("--learning-report"), 0) << read(path("err.txt"));
    return read(path("out.txt"));
  }
  // The answers in the whole lines of the trace: a run still writing it, or killed, may have
  // left a line half there.
  size_t answersTraced() {
    const std::string text = read(path("trace.jsonl"));
    std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
      n += line.find("\"type\":\"answer\"") != std::string::npos;
    }
    return n;
  }
  // The answers committed to the record, read beside the run that writes it.
  int answersRecorded() const {
    sqlite3* db = nullptr;
    int n = 0;
    if (sqlite3_open_v2(record().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM answers", -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW) {
        n = sqlite3_column_int(s, 0);
      }
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
  }
  // Starts the course at once and plays it with mistakes.
  static std::string course(double mistakes) {
    return "--set isCheckPrivacy=true --autoplay --seed 11 --autoplay-mistakes " +
           std::to_string(mistakes);
  }
};

TEST_F(LearningRecordProgram, AnAutoplayedCourseLeavesEveryAnswerOfItsTraceInTheRecord) {
  ASSERT_EQ(run(course(0.3)), 0) << read(path("err.txt"));
  std::map<std::string, int> right, tries;  // by activity and word, from the trace
  int wrong = 0;
  for (const Line& l : only({"answer"})) {
    const rapidjson::Document d = parseJson(l.text);
    const std::string item = std::string(d["activity"].GetString()) + d["item"].GetString();
    ++tries[item];
    if (d["right"].GetBool()) {
      ++right[item];
    } else {
      ++wrong;
    }
  }
  EXPECT_GT(wrong, 3);  // the mistakes were made and recorded
  // Every word of games A, B and C came once and was answered right once: 10 + 6 + 6.
  EXPECT_EQ(right.size(), 22u);
  for (const auto& [item, n] : right) EXPECT_EQ(n, 1) << item;

  const rapidjson::Document r = parseJson(report());
  ASSERT_TRUE(r.IsObject()) << read(path("out.txt"));
  EXPECT_EQ(r["courses_completed"].GetInt(), 1);
  EXPECT_GT(r["minutes_played"].GetDouble(), 3.0);
  int triedAgain = 0;
  ASSERT_EQ(r["words"].Size(), 22u);
  for (const auto& w : r["words"].GetArray()) {
    const std::string word = std::string(w["activity"].GetString()) + w["word"].GetString();
    EXPECT_EQ(w["tries"].GetInt(), tries[word]) << word;
    EXPECT_EQ(w["right_first_try"].GetInt(), tries[word] == 1 ? 1 : 0) << word;
    EXPECT_STREQ(w["state"].GetString(), tries[word] == 1 ? "learning" : "practise") << word;
    triedAgain += w["tries"].GetInt() > 1;
  }
  EXPECT_GT(triedAgain, 0);
  int syllableRight = 0;
  for (const auto& s : r["syllables"].GetArray()) syllableRight += s["right"].GetInt();
  EXPECT_EQ(syllableRight, 10);  // one missing syllable a word of game A

  // The CSV: a header, then one line an answer in the trace's order.
  ASSERT_EQ(run("--learning-export '" + path("answers.csv") + "'"), 0) << read(path("err.txt"));
  std::istringstream csv(read(path("answers.csv")));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "time,course,step,activity,item,answer,choice,right,try\r");
  const std::vector<Line> answers = only({"answer"});
  size_t n = 0;
  for (; std::getline(csv, line); ++n) {
    ASSERT_LT(n, answers.size());
    const rapidjson::Document d = parseJson(answers[n].text);
    const std::string expected = std::string(",1,") + std::to_string(d["step"].GetInt()) + "," +
                                 d["activity"].GetString() + "," + d["item"].GetString() + "," +
                                 d["answer"].GetString() + "," + d["choice"].GetString() + "," +
                                 (d["right"].GetBool() ? "1" : "0") + "," +
                                 std::to_string(d["try"].GetInt()) + "\r";
    EXPECT_EQ(line.substr(20), expected) << line;  // after "2027-01-03T09:00:00Z"
  }
  EXPECT_EQ(n, answers.size());

  // A second course adds to the same record.
  ASSERT_EQ(run(course(0)), 0) << read(path("err.txt"));
  EXPECT_EQ(parseJson(report())["courses_completed"].GetInt(), 2);
}

TEST_F(LearningRecordProgram, ARunKilledInMidCourseKeepsWhatItAnswered) {
  const std::string command = std::string("exec '") + HANGUL_PROGRAM + "' --headless --data-dir '" +
                              path("data") + "' --trace '" + path("trace.jsonl") + "' " +
                              course(0.2) + " >/dev/null 2>&1";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Killed once its record holds a dozen answers, in mid-course, without a chance to close
  // anything: each answer is its own commit, written while the course goes on.
  int committed = 0;
  for (int i = 0; i < 600 && committed < 12; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    committed = answersRecorded();
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GE(committed, 12);
  const size_t given = answersTraced();

  const rapidjson::Document r = parseJson(report());
  ASSERT_TRUE(r.IsObject()) << read(path("out.txt"));
  int recorded = 0;
  for (const auto& w : r["words"].GetArray()) recorded += w["tries"].GetInt();
  // Every answer committed before the kill is kept, and none that was not given.
  EXPECT_GE(recorded, committed);
  EXPECT_LE(static_cast<size_t>(recorded), given);
  EXPECT_EQ(r["courses_completed"].GetInt(), 0);

  // The next run goes on with the same record.
  ASSERT_EQ(run(course(0)), 0) << read(path("err.txt"));
  EXPECT_EQ(parseJson(report())["courses_completed"].GetInt(), 1);
}

TEST_F(LearningRecordProgram, ATruncatedRecordIsSetAsideAndPlayGoesOn) {
  ASSERT_EQ(run(course(0.3)), 0) << read(path("err.txt"));
  const std::string whole = read(record());  // its log folded in when the run ended
  ASSERT_GT(whole.size(), 4096u);
  std::ofstream(record(), std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 3);

  ASSERT_EQ(run(course(0)), 0) << read(path("err.txt"));
  bool said = false;
  for (const Line& l : only({"log"})) said = said || (has(l, "learning record") && has(l, "set aside"));
  EXPECT_TRUE(said);
  EXPECT_FALSE(read(record() + ".corrupt").empty());
  const rapidjson::Document r = parseJson(report());
  ASSERT_TRUE(r.IsObject()) << read(path("out.txt"));
  EXPECT_EQ(r["courses_completed"].GetInt(), 1);  // the new record holds this run only
}

}  // namespace

// Each course played whole by --autoplay: from the home screen's start button through all
// fourteen steps to the opening again, and a second run after it.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../Classes/support/CourseTestSupport.h"
#include "../Classes/support/GameTestSupport.h"
#include "../LogCapture.h"
#include "Classes/course/GameKorean.h"
#include "ProgramTestSupport.h"
#include "desktop/Autoplay.h"
#include "engine/asset/FileUtils.h"
#include "engine/testing/Harness.h"

namespace {

using programtest::has;
using programtest::Line;

const char* const kCourse[] = {"KoreanStory", "KoreanGameA", "KoreanStory", "KoreanGameB",
                               "KoreanStory", "KoreanGameC", "KoreanStory", "KoreanGameA",
                               "KoreanStory", "KoreanGameB", "KoreanStory", "KoreanGameC",
                               "KoreanStory", "KoreanGameD"};

// A field of a trace line, or empty.
std::string field(const Line& line, const char* key) {
  const rapidjson::Document d = programtest::parseJson(line.text);
  if (d.HasParseError() || !d.IsObject() || !d.HasMember(key)) return "";
  const auto& v = d[key];
  return v.IsString() ? v.GetString() : v.IsInt() ? std::to_string(v.GetInt()) : "";
}

// The word sounds of a course's activities in the asset folder: a folder, the pattern of its
// word sounds, and how many of them a run plays (0: every one). Game B deals three of a group's
// four words; game C's wrong words are heard only after a wrong choice.
struct WordSounds {
  std::string folder;
  std::string pattern;
  size_t atLeast;
};

// A course as the program is asked to play it: its index, the options that choose it (none
// for the first: the home screen's start button as designed), its word sounds.
struct CourseRun {
  int course;
  const char* options;
  std::vector<WordSounds> words;
};

void PrintTo(const CourseRun& run, std::ostream* os) {
  *os << "course " << run.course;
}

CourseRun courseRun(int course, const char* options) {
  const std::string folder = "game9_" + std::to_string(course) + "/";
  const std::string n = std::to_string(course + 1);  // what the course numbers its files with
  return {course,
          options,
          {{folder + "sound/story/", R"(narr.*\.mp3)", 0},
           {folder + "A/", n + R"(_a_.*\.mp3)", 0},
           {folder + "B/", n + R"(_b_1_.*\.mp3)", 3},
           {folder + "B/", n + R"(_b_2_.*\.mp3)", 3},
           {folder + "C/", n + R"(_c_\d_\d(_01)?\.mp3)", 0},
           {folder + "D/", "icon" + n + R"(_.*\.mp3)", 0}}};
}

// What the engine and the game log when a file, frame, animation or sound cannot be had.
const char* const kMissing[] = {"cannot",  "not found", "no frame",       "missing",     "unknown",
                                "skipped", "dropped",   "does not parse", "no questions"};

class CourseEndToEnd : public programtest::ProgramTest,
                       public ::testing::WithParamInterface<CourseRun> {};

TEST_P(CourseEndToEnd, AutoplayPlaysTheWholeCourseFromTheHomeScreenBackToTheOpening) {
  const CourseRun& c = GetParam();
  ASSERT_EQ(
      run(std::string("--autoplay --seed 11 --set isCheckPrivacy=true --until 1500 ") + c.options),
      0)
      << read(path("err.txt"));
  const std::vector<Line> lines = trace();
  const auto at = [&](const std::string& part, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
      if (has(lines[i], part)) return i;
    }
    return lines.size();
  };
  const size_t course = at("\"scene\":\"GameKorean\"");
  ASSERT_LT(course, lines.size()) << "the home screen's start button was never pressed";

  // Fourteen steps in order, each one's activity ending itself (the controller logs
  // "endFormat" when told) before the next is made.
  size_t from = course;
  for (int step = 0; step < 14; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const size_t made = at("\"type\":\"step\"", from);
    ASSERT_LT(made, lines.size());
    EXPECT_EQ(field(lines[made], "step"), std::to_string(step));
    EXPECT_EQ(field(lines[made], "activity"), kCourse[step]);
    EXPECT_EQ(field(lines[made], "course"), std::to_string(c.course));
    const size_t ended = at("\"text\":\"endFormat\"", made);
    ASSERT_LT(ended, lines.size()) << "never ended";
    EXPECT_GE(at("\"type\":\"step\"", made + 1), ended);
    from = ended;
  }
  EXPECT_EQ(at("\"type\":\"step\"", from), lines.size()) << "no step after the last";
  const size_t end = at("initEndingScene", from);
  ASSERT_LT(end, lines.size());
  EXPECT_LT(at("autoplay: done", end), lines.size()) << "the opening came back";
  EXPECT_EQ(lines.back().type, "exit");
  EXPECT_EQ(field(lines.back(), "status"), "0");

  std::set<std::string> played;
  for (size_t i = course; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.type == "sound" && field(l, "op") == "play") played.insert(field(l, "file"));
    if (l.type == "log") {
      for (const char* word : kMissing) EXPECT_FALSE(has(l, word)) << l.text;
    }
    EXPECT_NE(l.type, "setting") << "the course writes no setting: " << l.text;
    EXPECT_NE(l.type, "flush") << "the course writes no setting";
  }
  // Listed as the game reads the folder: the copies it keeps once are there by their names.
  engine::FileUtils::getInstance().setSearchRoot(HANGUL_ASSET_DIR);
  for (const WordSounds& w : c.words) {
    const std::regex pattern(w.pattern);
    size_t all = 0;
    size_t heard = 0;
    for (const std::string& file : engine::FileUtils::getInstance().listFiles(w.folder, false)) {
      const std::string name = file.substr(w.folder.size());
      if (!std::regex_match(name, pattern)) continue;
      ++all;
      const bool was = played.count(w.folder + name) > 0;
      heard += was;
      if (w.atLeast == 0) {
        EXPECT_TRUE(was) << w.folder << name << " was never played";
      }
    }
    EXPECT_GT(all, 0u) << w.folder << w.pattern;
    EXPECT_GE(heard, w.atLeast) << w.folder << w.pattern;
  }
}

INSTANTIATE_TEST_SUITE_P(Courses, CourseEndToEnd,
                         ::testing::Values(courseRun(1, ""), courseRun(2, "--course 2")),
                         [](const ::testing::TestParamInfo<CourseRun>& param) {
                           return "game9_" + std::to_string(param.param.course);
                         });

// Two runs in one visit of the course scene: the first run's last Game-A character does not
// open the second run, and each run shows two different characters.
TEST(CourseEndToEndInProcess, ASecondRunBeginsWithANewGameACharacterOrder) {
  LogCapture log;
  gametest::GameState g;
  gametest::selectCourse();
  engine::testing::Harness h;
  std::vector<std::pair<int, int>> gameA;  // (step, character) of every Game A made
  GameKorean::setStepObserver([&](int step, const char*) {
    if (kCoursePlan[static_cast<size_t>(step)].kind == StepKind::GameA) {
      gameA.emplace_back(step, GameKorean::s_lastGameA);
    }
  });
  h.run(GameKorean::createScene());
  GameKorean* course = h.findAll<GameKorean>().at(0);
  desktop::Autoplayer autoplay;
  autoplay.start(0, 21);
  while (!autoplay.finished() && h.time() < 1200) {
    autoplay.beforeFrame(h.time());
    h.step();
  }
  ASSERT_TRUE(autoplay.finished());
  ASSERT_EQ(gameA.size(), 2u);
  EXPECT_NE(gameA[0].second, gameA[1].second);

  // The child presses start again and plays on into the second run's Game A.
  while (course->_isWait && h.time() < 1300) {
    const AutoplayGesture tap = course->autoplayGesture(AutoplayTurn());
    if (tap.kind == AutoplayGesture::Kind::Tap) h.tap(tap.path[0].x, tap.path[0].y);
    h.step();
  }
  desktop::Autoplayer again;
  again.start(0, 22);
  while (gameA.size() < 3 && h.time() < 1400) {
    again.beforeFrame(h.time());
    h.step();
  }
  GameKorean::setStepObserver(nullptr);
  ASSERT_EQ(gameA.size(), 3u);
  EXPECT_EQ(gameA[2].first, 1);
  EXPECT_NE(gameA[2].second, gameA[1].second) << "the last character does not come first";
  EXPECT_EQ(course->_gameAList.size(), 3u) << "four to draw from, one taken";
}

}  // namespace

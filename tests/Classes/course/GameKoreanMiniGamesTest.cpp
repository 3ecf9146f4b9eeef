// The course table's mini-game steps: game A at steps 1 and 7 with two different characters,
// game B at steps 3 and 9 with their play numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "Classes/course/GameKorean.h"
#include "Classes/course/KoreanGameA.h"
#include "engine/testing/Harness.h"

namespace {

TEST(GameKoreanMiniGames, GameAShowsTwoDifferentCharactersAndGameBComesTwice) {
  gametest::GameState g;
  engine::testing::Harness h;
  gametest::selectCourse();
  std::vector<std::pair<int, std::string>> steps;
  GameKorean::setStepObserver(
      [&](int step, const char* activity) { steps.emplace_back(step, activity); });
  h.run(GameKorean::createScene());
  GameKorean* course = h.findAll<GameKorean>().at(0);
  h.advance(1.05);
  h.tap(512, 307);  // the opening's start picture
  h.advance(1.2);

  // Each activity is ended as soon as it is running, the way it would end itself.
  std::vector<std::string> characters;
  while (course->_step < 10 && h.time() < 120) {
    KoreanFormat* activity = course->currentActivity();
    if (auto* a = dynamic_cast<KoreanGameA*>(activity)) {
      characters.push_back(a->character()->getName());
    }
    if (activity) activity->endGame();
    h.advance(4.1);
  }
  GameKorean::setStepObserver(nullptr);

  ASSERT_EQ(characters.size(), 2u);
  EXPECT_NE(characters[0], characters[1]);
  std::vector<std::pair<int, std::string>> games;
  for (const auto& s : steps) {
    if (s.second == "KoreanGameA" || s.second == "KoreanGameB") games.push_back(s);
  }
  EXPECT_EQ(games,
            (std::vector<std::pair<int, std::string>>{
                {1, "KoreanGameA"}, {3, "KoreanGameB"}, {7, "KoreanGameA"}, {9, "KoreanGameB"}}));
}

}  // namespace

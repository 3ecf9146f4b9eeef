// The course folder's strings.json: texts and face places.

#include <gtest/gtest.h>

#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "Classes/course/GameKorean.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

using Fixture = gametest::CourseScene;

TEST(GameSceneStrings, TheCourseFolderAndItsFile) {
  Fixture f;
  EXPECT_EQ(f.game->_gamePath, "game9_1/");
  EXPECT_EQ(f.game->_opImg, "op.jpg");
  EXPECT_EQ(f.game->_opText, "다섯 친구의 글자 여행");
  EXPECT_EQ(f.game->_opVal.faceNum, 2);
  EXPECT_EQ(f.game->_opSubVal.width, -215);
}

TEST(GameSceneStrings, Cases) {
  struct Case {
    const char* json;
    FACE_PLACE op, sub, ed;
    const char* opText;
  };
  const Case cases[] = {
      // y from the top; widths of either sign truncated toward zero.
      {R"({"opText":"t","opVal":[10,250,120,-12,2],"opSubVal":[1,0,-120.9,7.9,3],
           "edVal":[0,614,0,0,1]})",
       {{10, 364}, 120, -12, 2},
       {{1, 614}, -120, 7, 3},
       {{0, 0}, 0, 0, 1},
       "t"},
      // A missing array: no face for it, the others as read.
      {R"({"opVal":[1,2,3,4,5],"opSubVal":[6,7,8,9,0]})",
       {{1, 612}, 3, 4, 5},
       {{6, 607}, 8, 9, 0},
       {{0, 0}, 0, 0, -1},
       ""},
      // Mistyped text, short arrays: empty text, zeros where numbers lack.
      {R"({"opText":5,"opVal":[100],"opSubVal":[],"edVal":"x"})",
       {{100, 614}, 0, 0, 0},
       {{0, 614}, 0, 0, 0},
       {{0, 0}, 0, 0, -1},
       ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.game->readStrings(c.json);
    SCOPED_TRACE(c.json);
    for (auto [got, want] : {std::pair{f.game->_opVal, c.op}, std::pair{f.game->_opSubVal, c.sub},
                             std::pair{f.game->_edVal, c.ed}}) {
      EXPECT_EQ(got.pos, want.pos);
      EXPECT_EQ(got.width, want.width);
      EXPECT_EQ(got.angle, want.angle);
      EXPECT_EQ(got.faceNum, want.faceNum);
    }
    EXPECT_EQ(f.game->_opText, c.opText);
  }
}

TEST(GameSceneStrings, TextThatDoesNotParseChangesNothing) {
  Fixture f;
  f.game->readStrings("{\"opText\": ");
  EXPECT_EQ(f.game->_opText, "다섯 친구의 글자 여행");
  EXPECT_EQ(f.game->_opVal.faceNum, 2);
}

}  // namespace

#pragma once

// What course tests share: the shared state as the main menu leaves it for the course, and a
// small activity that records what the controller does with it.

#include <string>
#include <vector>

#include "Classes/app/Util.h"
#include "Classes/course/GameKorean.h"
#include "Classes/course/KoreanFormat.h"
#include "GameTestSupport.h"
#include "engine/testing/Harness.h"

namespace gametest {

// The content selectors the main menu writes before it starts the course.
inline void selectCourse() {
  Util* util = Util::getInstance();
  util->_gameSubject = 9;
  util->_courseIndex = 1;
  util->_faceSetIndex = 0;
  util->_gameSuffix.clear();
}

class TestActivity : public KoreanFormat {
 public:
  static TestActivity* create(const std::string& path) {
    return engine::createRef<TestActivity>([&](TestActivity& a) {
      if (!a.KoreanFormat::init()) return false;
      a._path = path;
      return true;
    });
  }
  const char* getTypeName() const override { return "TestActivity"; }
  void startGame() override { calls.push_back("startGame"); }
  void startBgm() override { calls.push_back("startBgm"); }
  std::vector<std::string> calls;
};

// The course scene as the main menu starts it, running on the harness.
struct CourseScene {
  CourseScene() {
    selectCourse();
    h.run(GameKorean::createScene());
    game = h.findAll<GameKorean>().at(0);
  }
  // The sounds since the last call.
  std::vector<std::string> newSounds() {
    std::vector<std::string> s(g.sounds.begin() + static_cast<long>(seen), g.sounds.end());
    seen = g.sounds.size();
    return s;
  }
  GameState g;
  engine::testing::Harness h;
  GameKorean* game = nullptr;
  size_t seen = 0;
};

}  // namespace gametest

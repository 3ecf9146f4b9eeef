#pragma once

// What the mini-game tests share: the shared game state, a harness running one activity in an
// empty scene with a delegate that records its end, and the sounds of the id-based player.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../LogCapture.h"
#include "../support/GameTestSupport.h"
#include "ActivityFolder.h"
#include "Classes/course/KoreanFormat.h"
#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace minigametest {

class EndRecorder : public KoreanFormatDelegate {
 public:
  void endFormat(KoreanFormat* format) override {
    ends.push_back(format);
    endTimes.push_back(engine::Director::getInstance()->getTotalTime());
  }
  std::vector<KoreanFormat*> ends;
  std::vector<double> endTimes;
};

class MiniGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::FileUtils::getInstance().exists(std::string(HANGUL_ASSET_DIR) +
                                                 "/game9_1/A/data.json")) {
      GTEST_SKIP() << "asset folder not built: " << HANGUL_ASSET_DIR;
    }
    srand(1);
  }

  // Runs the activity in a new scene the way the controller does: delegate, tag 0, course
  // folder, then (when `start`) startGame and startBgm.
  template <class Game>
  Game* run(Game* game, bool start = true) {
    EXPECT_NE(game, nullptr);
    if (!game) return nullptr;
    game->_delegate = &recorder;
    game->setTag(0);
    game->_rootPath = "game9_1/";
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(game);
    h.run(scene);
    h.step();
    if (start) {
      game->startGame();
      game->startBgm();
    }
    return game;
  }

  // Files played on the id-based player since the last clear, in order.
  std::vector<std::string> played() const {
    std::vector<std::string> files;
    for (const std::string& line : g.sounds) {
      const std::string prefix = "audio play ";
      if (line.rfind(prefix, 0) == 0) files.push_back(line.substr(prefix.size()));
    }
    return files;
  }
  size_t playedCount(const std::string& file) const {
    size_t n = 0;
    for (const std::string& f : played()) n += f == file;
    return n;
  }

  // A slow drag: down, a move every frame along the line, up.
  void drag(engine::Vec2 from, engine::Vec2 to, int frames = 10, int id = 0) {
    h.touchDown(from.x, from.y, id);
    h.step();
    for (int i = 1; i <= frames; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(frames);
      h.touchMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, id);
      h.step();
    }
    h.touchUp(to.x, to.y, id);
    h.step();
  }

  // Answers the activity's autoplay gestures through the touch input until it ends or `seconds`
  // of game time have passed; true when it ended.
  bool autoplay(KoreanFormat* game, double seconds, float mistakes = 0) {
    const double until = h.time() + seconds;
    int made = 0;  // gestures made so far; every (1 / mistakes)-th of them is a mistake
    while (recorder.ends.empty() && h.time() < until) {
      AutoplayTurn t;
      t.mistake = mistakes > 0 && made % static_cast<int>(1 / mistakes) == 0;
      const AutoplayGesture gesture = game->autoplayGesture(t);
      if (gesture.kind != AutoplayGesture::Kind::Wait) ++made;
      if (gesture.kind == AutoplayGesture::Kind::Drag) {
        drag(gesture.path.front(), gesture.path.back());
      } else if (gesture.kind == AutoplayGesture::Kind::Tap) {
        h.tap(gesture.path.front().x, gesture.path.front().y);
      } else {
        h.step(6);
      }
    }
    return !recorder.ends.empty();
  }

  // Log lines of a picture, frame, sheet, skeleton, animation, sound or font the game asked for
  // and could not have.
  std::vector<std::string> assetTrouble() const {
    std::vector<std::string> found;
    for (const std::string& line : log.lines()) {
      for (const char* sign :
           {"cannot", "no frame", "not found", "skeleton ", "image '", "plist '", "font: "}) {
        if (line.find(sign) != std::string::npos) {
          found.push_back(line);
          break;
        }
      }
    }
    return found;
  }

  LogCapture log;
  gametest::GameState g;
  EndRecorder recorder;
  engine::testing::Harness h;
};

}  // namespace minigametest

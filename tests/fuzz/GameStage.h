#pragma once

// The game's run-time state for targets that build a scene: the asset mirror, virtual audio, a
// recording host and the shared state, and a fresh harness per input that shows a scene for a
// few frames.

#include <functional>
#include <memory>
#include <string>

#include "Classes/app/Util.h"
#include "Classes/course/GameKorean.h"
#include "Classes/course/KoreanFormat.h"
#include "FuzzSupport.h"
#include "engine/audio/Audio.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/store/SettingsStore.h"
#include "engine/testing/Harness.h"
#include "host/HostBridge.h"
#include "host/recording/RecordingBridge.h"

namespace fuzz {

// Made once per process.
inline const AssetMirror& gameAssets() {
  static AssetMirror* assets = [] {
    quiet();
    auto* made = new AssetMirror;
    engine::SettingsStore::getInstance().open(made->dataFolder() + "/settings.xml");
    host::setBridge(std::make_shared<host::RecordingBridge>());
    return made;
  }();
  return *assets;
}

// One input's run: the harness lives as long as this does, and takes every node with it.
struct Stage {
  Stage() {
    gameAssets();
    delete Util::s_player;
    Util::s_player = nullptr;
    engine::Audio::getInstance().setBackend(std::make_unique<engine::VirtualAudioBackend>());
  }
  ~Stage() {
    engine::Audio::getInstance().reset();
    delete Util::s_player;
    Util::s_player = nullptr;
  }
  // Shows `node` in a new scene (null: an empty one) and runs `frames` frames.
  void show(engine::Node* node, unsigned frames = 3) {
    engine::Scene* scene = engine::Scene::create();
    if (node) scene->addChild(node);
    h.run(scene);
    h.step(frames);
  }
  engine::testing::Harness h;
};

// A skeleton node from the files, every animation it has played in turn for a few frames.
inline void playSkeleton(const std::string& json, const std::string& atlas) {
  Stage stage;
  auto* node = engine::SkeletonAnimation::createWithJsonFile(json, atlas, 1);
  stage.show(node, 1);
  if (!node || !node->getSkeleton()) return;
  for (const auto& clip : node->getSkeleton()->data().animations) {
    node->setAnimation(0, clip.name, true);
    node->addAnimation(1, clip.name, false, 0.1f);
    stage.h.step(4);
    (void)node->getBoundingBox();
  }
}

// Ends are only counted: the run is over before the next activity would start.
struct EndCounter : KoreanFormatDelegate {
  void endFormat(KoreanFormat*) override { ++ends; }
  int ends = 0;
};

// An activity as the course runs it: delegate, tag 0, course folder, shown, started, then a few
// seconds of the autoplay's gestures answered through the touch input.
// `make` runs once the harness is up.
inline void playActivity(const std::function<KoreanFormat*()>& make, bool start = true) {
  Stage stage;
  EndCounter ends;
  KoreanFormat* activity = make();
  if (!activity) return;
  activity->_delegate = &ends;
  activity->setTag(0);
  activity->_rootPath = "game9_1/";
  stage.show(activity, 1);
  if (start) {
    activity->startGame();
    activity->startBgm();
  }
  for (int turn = 0; turn < 6 && ends.ends == 0; ++turn) {
    AutoplayTurn t;
    t.mistake = turn % 3 == 1;
    const AutoplayGesture g = activity->autoplayGesture(t);
    if (g.kind == AutoplayGesture::Kind::Tap) {
      stage.h.tap(g.path.front().x, g.path.front().y);
    } else if (g.kind == AutoplayGesture::Kind::Drag) {
      stage.h.touchDown(g.path.front().x, g.path.front().y);
      stage.h.step(2);
      stage.h.touchMove(g.path.back().x, g.path.back().y);
      stage.h.step(2);
      stage.h.touchUp(g.path.back().x, g.path.back().y);
    }
    stage.h.advance(0.5);
  }
  // The run ends with the activity still up, as when the child leaves by the exit question.
  activity->_delegate = nullptr;
}

// The course scene as the main menu starts it, a few frames of its opening, then the back key
// and its exit question.
inline void runCourse() {
  Stage stage;
  Util* util = Util::getInstance();
  util->_gameSubject = 9;
  util->_courseIndex = 1;
  util->_faceSetIndex = 0;
  util->_gameSuffix.clear();
  stage.h.run(GameKorean::createScene());
  stage.h.advance(1);
  stage.h.back();
  stage.h.advance(0.5);
}

}  // namespace fuzz

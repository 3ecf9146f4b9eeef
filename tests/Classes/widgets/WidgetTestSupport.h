#pragma once

// What the widget tests share: the shared game state, a harness running an empty layer on the
// built asset folder, and the sounds played on the id-based player.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/GameTestSupport.h"
#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace widgettest {

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::FileUtils::getInstance().exists(std::string(HANGUL_ASSET_DIR) +
                                                 "/image/toast/button.png")) {
      GTEST_SKIP() << "asset folder not built: " << HANGUL_ASSET_DIR;
    }
    engine::FileUtils::getInstance().setSearchRoot(HANGUL_ASSET_DIR);
    engine::useVirtualAudio();
    _audioObserver = engine::Audio::getInstance().addObserver([this](const engine::AudioEvent& e) {
      if (e.player == engine::AudioPlayerKind::Audio && e.op == engine::AudioOp::Play) {
        played.push_back({e.file.value_or(""), e.volume.value_or(-1.0f)});
      }
    });
    engine::Scene* scene = engine::Scene::create();
    layer = engine::Layer::create();
    scene->addChild(layer);
    h.run(scene);
    h.step();
  }
  // Not in TearDown: fixtures that override it forgot to call it, and the next test in the
  // process then played into this one's freed list.
  ~WidgetTest() override { engine::Audio::getInstance().removeObserver(_audioObserver); }

  gametest::GameState g;
  std::vector<std::pair<std::string, float>> played;  // file, volume; outlives the harness
  engine::testing::Harness h;
  engine::Layer* layer = nullptr;
  engine::ObserverToken _audioObserver;
};

}  // namespace widgettest

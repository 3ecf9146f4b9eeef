#pragma once

// The splash: the maker's picture with its jingle for four seconds, then the privacy consent
// scene or the main menu.

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class LogoScene : public engine::Layer {
 public:
  static constexpr const char* kPicture = "splash.png";

  static engine::Scene* createScene();
  static LogoScene* create();
  bool init() override;
  const char* getTypeName() const override { return "LogoScene"; }
};

#pragma once

// The home screen. For now it shows its background only; its buttons, server exchange and
// popups come with the main menu's own work.

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class MainScene : public engine::Layer {
 public:
  static engine::Scene* createScene();
  static MainScene* create();
  ~MainScene() override;
  bool init() override;
  const char* getTypeName() const override { return "MainScene"; }

  // Writes the content selectors into the shared state.
  void initGameType();
  void makeBg();

  // The host's resume step: after 0.3 s the first event is done with and the next is shown.
  void onResume();
  void showEventPopUp();
  void showAppAdPoUp();

 private:
  engine::Layer* _contentLayer = nullptr;
};

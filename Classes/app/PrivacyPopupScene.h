#pragma once

// The first-launch consent: two agreement rows with tick boxes and read buttons, and an accept
// button usable once both are ticked. Autoplay answers it as the adult who sets the app up:
// both rows ticked, then accept.

#include "Classes/app/Autoplay.h"
#include "Classes/app/Preload.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"

class PrivacyPopupScene : public engine::Layer, public AutoplaySource {
 public:
  static engine::Scene* createScene();
  static PrivacyPopupScene* create();
  // Its pictures (its own folder) and its font, for the splash to have ready.
  static SceneFiles files();
  const char* getTypeName() const override { return "PrivacyPopupScene"; }

  void setUi();
  void setMenu();

  void menuButtonCallbacks(engine::Ref* sender);
  void clickTermBox(int tag);
  void clickViewBox(int tag);
  void clickAcceptButton();
  bool isCheckEnable() const;

  AutoplayGesture autoplayGesture(const AutoplayTurn& turn) override;

 private:
  engine::Node* panel() const;
  engine::MenuItem* acceptButton() const;

  engine::Menu* _menu = nullptr;
};

#pragma once

// The settings popup of the home screen: the privacy-policy button and a close button over a
// dim layer that swallows every touch below. The pressed button's tag goes to the owner.

#include <functional>
#include <string>

#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"

// Layout selector; the program only builds the settings layout.
enum class E_CATEGORY : int { E_SETTING = 0 };

class OptionPopup : public engine::Layer {
 public:
  // Button tags, also the values the callback receives.
  static constexpr int kPrivacyTag = 2;
  // With "parent_view" on: opens the parent view behind the parental gate; not reported.
  static constexpr int kParentViewTag = 3;
  static constexpr int kCloseTag = 100;

  // The owner's code constructs popups with `new` and this signature; the popup builds itself
  // and hands itself back auto-released, like every popup of the game.
  OptionPopup(E_CATEGORY category, std::function<void(int)> callback);

  const char* getTypeName() const override { return "OptionPopup"; }

  void makeBlockMenu();
  void createCloseButton();
  void setUITwo();
  // Action of every button: the privacy button reports 2 and the popup stays; close removes
  // the popup without a report.
  void callbackMenuButtons(engine::Ref* sender);

 private:
  // An icon over a button with a label, at x of the background.
  void addButton(const std::string& icon, const std::string& text, int tag, float x);

  std::function<void(int)> _callback;
  std::string _backgroundPath;
  E_CATEGORY _category;
  engine::LayerColor* _dimLayer = nullptr;  // a child
  engine::Menu* _menu = nullptr;            // a child of the background
  engine::Node* _background = nullptr;      // a child of the dim layer
};

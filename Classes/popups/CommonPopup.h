#pragma once

// The notice box shown when the app cannot go on: no network, maintenance, a failed server
// call. A picture, a message in the app's language and one confirm button over a dim layer
// that swallows every touch below. The button reports 0 to the owner and removes the box.

#include <functional>

#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"

enum class E_POPUP : int {
  E_NETWORK_ERROR = 0,
  E_MAINTENANCE = 1,
  E_RPC_EXCEPTION = 2,
};

class CommonPopup : public engine::Layer {
 public:
  static constexpr int kConfirmTag = 100;

  // The owner's code constructs popups with `new` and this signature; the popup builds itself
  // and hands itself back auto-released, like every popup of the game.
  CommonPopup(E_POPUP kind, std::function<void(int)> callback);

  const char* getTypeName() const override { return "CommonPopup"; }

  void setNetworkErrorUI();
  void setMaintanenceUI();
  void setRPCExceptionUI();
  void makeBlockMenu();
  void callbackMenuButtons(engine::Ref* sender);

  E_POPUP getPopupType() const { return _popupType; }

 private:
  void buildBox(const char* folder, const char* icon, float iconY, const char* message,
                float messageY, const char* button);

  std::function<void(int)> _callback;
  E_POPUP _popupType;
  bool _isNarrow = false;
  engine::LayerColor* _blockLayer = nullptr;  // a child
  engine::Menu* _menu = nullptr;              // a child of the box
  engine::Node* _box = nullptr;               // a child of the block layer
  engine::Node* _message = nullptr;           // a child of the box
};

#pragma once

// The cross-promotion popup: one of the maker's other apps from the server's list, shown in
// turn (one entry per showing), with a caption, a close button and a button that opens the
// app's store page. Showings and store visits are reported to the server.

#include <string>

#include "Classes/net/PopupInfo.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"

class AdAppPopup : public engine::Layer {
 public:
  // The owner's code constructs popups with `new` and this signature; the popup builds itself
  // and hands itself back auto-released, like every popup of the game. Each construction moves
  // the stored rotation on by one. With an empty popup list it builds nothing.
  AdAppPopup();

  const char* getTypeName() const override { return "AdAppPopup"; }
  // Closed: its picture leaves the texture cache with it.
  void onExit() override;

  void setPopupInfo();
  // The entry the next popup shows (the stored rotation's); the popup list must not be empty.
  static const PopupInfo& nextEntry(int* index = nullptr);
  void makeBlockMenu();
  void setUi();
  // Action of both buttons: 10 opens the store, 100 closes.
  void menuButtonCallback(engine::Ref* sender);
  // Reports the visit, pauses the engine (the return to the foreground resumes it), asks the
  // host for the store page and removes the popup. A host without the store call leaves the
  // engine running.
  void moveAppStore(const std::string& target);

 private:
  void report(const char* action) const;

  std::string _imgName;
  std::string _storeTarget;
  std::string _appId;
  std::string _imgText;
  std::string _pictureFile;                   // the downloaded picture in the writable folder
  engine::LayerColor* _blockLayer = nullptr;  // a child
  engine::Node* _menu = nullptr;              // a child of the picture
};

#pragma once

// The event popup: the first pending event of the server's list with its picture, a close
// button and an action button with the event's own label that opens the event's page. Closing
// or following the event hides it until the server's clock passes its interval; showings and
// clicks are reported to the server.

#include <functional>
#include <string>

#include "Classes/net/EventInfo.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"

class EventAppPopup : public engine::Layer {
 public:
  // The owner's code constructs popups with `new` and this signature; the popup builds itself
  // and hands itself back auto-released, like every popup of the game. `callback` is called
  // when the event is closed, and at once when there is no event (the popup then builds
  // nothing and is not added anywhere).
  explicit EventAppPopup(std::function<void()> callback);

  const char* getTypeName() const override { return "EventAppPopup"; }
  // Closed: its picture leaves the texture cache with it.
  void onExit() override;

  // False when there was no event to show.
  bool hasEvent() const { return _hasEvent; }

  void setPopupInfo();
  void makeBlockMenu();
  void setUi();
  // The picture's file name in the writable folder, as the download named it.
  static std::string getImageName(const std::string& url);
  // Action of both buttons: 100 closes (and moves the owner on), 10 opens the event's page.
  void menuButtonCallback(engine::Ref* sender);
  void moveEventPage(const std::string& link);

 private:
  // The server time until which this event stays hidden, stored and flushed.
  void hideForInterval();
  void report(const char* type) const;

  std::string _imgName;
  std::string _pictureFile;  // the downloaded picture in the writable folder
  std::string _btnText;
  std::string _eventLink;
  std::string _eventName;
  std::function<void()> _callback;
  engine::LayerColor* _blockLayer = nullptr;  // a child
  engine::Node* _menu = nullptr;              // a child of the picture
  EventInfo _event;  // the entry shown, kept whole for its key and interval
  bool _hasEvent = false;
};

/*
 * Shows the first event of the shared list and remembers, under a key of its own, until what
 * server time it is to stay hidden. The constructor copies the event before it builds anything,
 * and with an empty list it calls the owner back instead. Closing removes the popup, stores the
 * hide time and then calls the owner. Following the link stores the hide time, reports the click
 * and removes the popup without calling the owner.
 */
#include "Classes/popups/EventAppPopup.h"

#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "Classes/net/CommonRPC.h"
#include "Classes/popups/ServerBox.h"
#include "Classes/widgets/PopupParts.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/RefPtr.h"
#include "engine/store/SettingsStore.h"

using namespace engine;

namespace {

constexpr float kButtonTextWidth = 124;

}  // namespace

EventAppPopup::EventAppPopup(std::function<void()> callback) : _callback(std::move(callback)) {
  Layer::init();
  autorelease();
  // With no event the owner's callback runs in here, before `new` has returned, so it must not
  // rely on having the popup's pointer.
  setPopupInfo();
  if (!_hasEvent) return;
  makeBlockMenu();
  setUi();
}

void EventAppPopup::setPopupInfo() {
  const std::vector<EventInfo>& events = Util::getInstance()->_eventList;
  if (events.empty()) {
    if (_callback) _callback();
    removeFromParentAndCleanup(true);
    return;
  }
  // A whole copy: the key and interval are read again when the popup closes, by which time the
  // shared list may have changed. The entry itself stays on the list.
  _event = events.front();
  _hasEvent = true;
  _imgName = _event.img_url;
  _btnText = _event.btn_text;
  _eventLink = _event.event_link;
  _eventName = _event.event_name;
}

void EventAppPopup::makeBlockMenu() {
  _blockLayer = popup::makeTouchBlocker(1);
  addChild(_blockLayer);
}

std::string EventAppPopup::getImageName(const std::string& url) {
  return Util::getImageName(url);
}

void EventAppPopup::setUi() {
  // Despite its name, _imgName holds the picture's URL; the path of the stored file is derived
  // from it here.
  _pictureFile = Util::getImagePath(_imgName);
  popup::ServerBox box = popup::buildServerBox(_blockLayer, _pictureFile, _btnText, kButtonTextWidth,
                                               [this](Ref* sender) { menuButtonCallback(sender); });
  _menu = box.menu;
  report("show");
}

void EventAppPopup::onExit() {
  Layer::onExit();
  // A picture as large as the screen for each event shown would otherwise stay until the home
  // screen goes.
  if (!_pictureFile.empty()) TextureCache::getInstance().remove(_pictureFile);
}

void EventAppPopup::report(const char* type) const {
  Util* util = Util::getInstance();
  CommonRPC::getInstance()->setEventAction(util->getPackageID(), util->getOS(), util->getLanguage(),
                                           type, _eventName);
}

// The stored value is a moment on the server's clock, not a duration: a server time of 1000 and an
// interval of 500 store 1500.
void EventAppPopup::hideForInterval() {
  SettingsStore& store = SettingsStore::getInstance();
  store.setFloat(settings::eventKey(_event.tbl_key, _event.fix_date),
                 Util::getInstance()->_serverTime + _event.interval);
  store.flush();
}

void EventAppPopup::menuButtonCallback(Ref* sender) {
  const Node* item = dynamic_cast<Node*>(sender);
  if (!item) return;
  popup::playClick();
  // Removal can drop the scene's reference while the callback and the event are still to be read,
  // so this one keeps the popup alive to the end of the method.
  RefPtr<EventAppPopup> keep(this);
  switch (item->getTag()) {
    case popup::kCloseTag:
      // Off the screen before the owner shows the next event, so that the owner never sees
      // two event popups at once.
      removeFromParentAndCleanup(true);
      if (_callback) {
        // Stored before the owner is called, so the new hide time is already in the settings when
        // the owner's code runs.
        hideForInterval();
        _callback();
      }
      break;
    case popup::kActionTag:
      moveEventPage(_eventLink);
      break;
    default:
      break;
  }
}

void EventAppPopup::moveEventPage(const std::string& link) {
  RefPtr<EventAppPopup> keep(this);
  // The second callback ignores its result: the click is reported and the popup removed whatever
  // value it gets.
  Util::getInstance()->moveEventWebView(link, {[keep] { keep->hideForInterval(); },
                                               [keep](bool) {
                                                 keep->report("click");
                                                 keep->removeFromParentAndCleanup(true);
                                               }});
}

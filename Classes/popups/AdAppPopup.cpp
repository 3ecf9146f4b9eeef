/*
 * Shows one entry of the server's popup list and moves a stored index on, so that the next
 * construction takes the following entry. The constructor copies the entry's fields first, then
 * lays the touch blocker, then builds the box on it: the box needs both the copied picture path
 * and the blocker. Both buttons come back through one callback that tells them apart by tag. The
 * store path reports and pauses before leaving, and removes the popup once the outcome is known.
 */
#include "Classes/popups/AdAppPopup.h"

#include "Classes/app/Util.h"
#include "Classes/net/CommonRPC.h"
#include "Classes/popups/ServerBox.h"
#include "Classes/widgets/PopupParts.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"

using namespace engine;

namespace {

// Measured in the picture's own coordinates, because the caption is added as the picture's child.
constexpr float kCaptionY = 396;
constexpr float kCaptionWidth = 664;
constexpr float kCaptionFontSize = 32;

}  // namespace

AdAppPopup::AdAppPopup() {
  Layer::init();
  autorelease();
  // With no entries the layer stays childless and its picture path empty, which onExit checks
  // before touching the cache.
  if (Util::getInstance()->_popupList.empty()) return;
  setPopupInfo();
  makeBlockMenu();
  setUi();
}

void AdAppPopup::setPopupInfo() {
  Util* util = Util::getInstance();
  if (util->_popupList.empty()) return;
  int index = 0;
  // The reference points into the shared list, so the fields needed later are copied into the
  // popup, which then no longer depends on that list.
  const PopupInfo& info = nextEntry(&index);
  _imgName = info.img;
  _storeTarget = info.package;
  _appId = info.package;
  _imgText = info.img_text;
  // The download stored the picture under the name its whole URL gives.
  _pictureFile = Util::getImagePath(info.pictureUrl());
  // The stored index may equal the list's size; nextEntry wraps it on the next read. With 3
  // entries, a stored 2 shows the last one and stores 3, then 3 is read as 0 and 1 is stored.
  util->setPopupIndex(index + 1);
}

// Only reads the rotation, so asking repeatedly gives the same entry until setPopupInfo stores a
// new index. `taken` receives the corrected index, not the raw stored one. The returned reference
// lasts only as long as the list is left unchanged.
const PopupInfo& AdAppPopup::nextEntry(int* taken) {
  const std::vector<PopupInfo>& list = Util::getInstance()->_popupList;
  int index = Util::getInstance()->getPopupIndex();
  if (index < 0) index = 0;
  // A stored index from a longer list starts the rotation again rather than reading past it.
  if (static_cast<size_t>(index) >= list.size()) index = 0;
  if (taken) *taken = index;
  return list[static_cast<size_t>(index)];
}

void AdAppPopup::makeBlockMenu() {
  _blockLayer = popup::makeTouchBlocker(1);
  addChild(_blockLayer);
}

void AdAppPopup::setUi() {
  const bool korean = Util::getInstance()->getLanguage() == "korean";
  popup::ServerBox box =
      popup::buildServerBox(_blockLayer, _pictureFile, korean ? "앱스토어 가기" : "Go to Store", 0,
                            [this](Ref* sender) { menuButtonCallback(sender); });
  _menu = box.menu;

  const Size size = box.picture->getContentSize();
  Label* caption = Label::createWithTTF(_imgText, "common/font/pandu.ttf", kCaptionFontSize, Size(),
                                        TextAlign::Center);
  caption->setTextColor(Color4B(255, 255, 255, 255));
  caption->setAnchorPoint(Vec2(0.5f, 0.5f));
  caption->setPosition(size.width * 0.5f, kCaptionY);
  popup::fitToWidth(caption, kCaptionWidth);
  box.picture->addChild(caption);

  report("show");
}

void AdAppPopup::onExit() {
  Layer::onExit();
  if (!_pictureFile.empty()) TextureCache::getInstance().remove(_pictureFile);
}

// The three zeros and the 1 fill home, list, banner and popup, so the report counts for the popup;
// the promoted package goes last as the target.
void AdAppPopup::report(const char* action) const {
  Util* util = Util::getInstance();
  CommonRPC::getInstance()->setUserAction(action, util->getPackageID(), util->getOS(),
                                          util->getLanguage(), 0, 0, 0, 1, _appId);
}

void AdAppPopup::menuButtonCallback(Ref* sender) {
  const Node* item = dynamic_cast<Node*>(sender);
  if (!item) return;
  popup::playClick();
  switch (item->getTag()) {
    case popup::kActionTag:
      moveAppStore(_storeTarget);
      break;
    case popup::kCloseTag:
      // Removal may drop the last reference to the popup, so nothing after it may use a member.
      removeFromParentAndCleanup(true);
      break;
    default:
      break;
  }
}

void AdAppPopup::moveAppStore(const std::string& target) {
  // Both callbacks hold a copy of this reference, so the popup outlives its removal from the scene
  // for as long as either callback exists.
  RefPtr<AdAppPopup> keep(this);
  Util::getInstance()->move_app(target, {[keep] {
                                           keep->report("click");
                                           Director::getInstance()->pause();
                                         },
                                         [keep](bool opened) {
                                           // The return to the foreground resumes the engine; a
                                           // host that cannot open the store never leaves the
                                           // app, so the home screen would stay frozen.
                                           if (!opened) Director::getInstance()->resume();
                                           // Runs whether or not the store opened, so a failed
                                           // visit closes the popup too.
                                           keep->removeFromParentAndCleanup(true);
                                         }});
}

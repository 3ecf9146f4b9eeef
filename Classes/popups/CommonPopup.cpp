#include "Classes/popups/CommonPopup.h"

#include <algorithm>

#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "Classes/widgets/PopupParts.h"
#include "Classes/widgets/ScaleMenuItem.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"

using namespace engine;

namespace {

constexpr const char* kNetworkFolder = "common/img/popup/network/";
constexpr const char* kMaintenanceFolder = "common/img/popup/maintenance/";
constexpr const char* kFont = "common/font/pandu.ttf";
const Color4B kTextColor(73, 42, 21, 255);
constexpr float kButtonY = 73;
constexpr float kDateY = 150;
// Smallest vertical distance kept between the message and its neighbours, the button below it and
// the date line.
constexpr float kTextGap = 4;

bool korean() {
  return settings::isKorean(settings::kIsKoreanDefault);
}

Label* text(const char* s, float size, const Color4B& color) {
  Label* label = Label::createWithTTF(s, kFont, size, Size(), TextAlign::Center);
  label->setTextColor(color);
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  return label;
}

}  // namespace

CommonPopup::CommonPopup(E_POPUP kind, std::function<void(int)> callback)
    : _callback(std::move(callback)), _popupType(kind) {
  Layer::init();
  autorelease();
  // Must be set before the switch, because the methods called there choose their font sizes by it.
  // Only a window width of exactly 1024 selects the smaller sizes.
  _isNarrow = Director::getInstance()->getWinSize().width == 1024;
  switch (_popupType) {
    case E_POPUP::E_NETWORK_ERROR:
      setNetworkErrorUI();
      break;
    case E_POPUP::E_MAINTENANCE:
      setMaintanenceUI();
      break;
    case E_POPUP::E_RPC_EXCEPTION:
      setRPCExceptionUI();
      break;
  }
}

void CommonPopup::makeBlockMenu() {
  _blockLayer = popup::makeTouchBlocker(1);
  addChild(_blockLayer);
}

void CommonPopup::setNetworkErrorUI() {
  const char* message = korean() ? "네트워크 연결이 불안정해요.\n앱을 재실행해 주세요."
                                 : "Something went wrong.\nPlease try again.";
  // The heights are centres measured from the bottom edge of the box; the message height is a wish
  // that buildBox may raise.
  buildBox(kNetworkFolder, "icon_wifi.png", 285, message, 173, "확인");
}

void CommonPopup::setMaintanenceUI() {
  const bool ko = korean();
  buildBox(kMaintenanceFolder, "icon_maintenance.png", 291,
           ko ? "서비스 점검 중이에요." : "The app is currently under\nmaintenance.", 187,
           ko ? "확인" : "OK");
  // The date line tells when the service is down, as the server's answer words it; an answer
  // without it gets no line (a fixed date would be wrong on every other day).
  const std::string& when = Util::getInstance()->_maintenanceDate;
  if (when.empty()) return;
  Label* date = text(((ko ? "(점검 일시 : " : "(Maintenance: ") + when + ")").c_str(), _isNarrow ? 22 : 32,
                     kTextColor);
  // The line sits at 150 under a one-line message; the English message takes two lines and
  // reaches below that, so the line moves down to keep a small gap under it.
  const float messageBottom =
      _message->getPositionY() - _message->getContentSize().height / 2 - kTextGap;
  const float y = std::min(kDateY, messageBottom - date->getContentSize().height / 2);
  date->setPosition(_box->getContentSize().width / 2, y);
  _box->addChild(date);
}

void CommonPopup::setRPCExceptionUI() {
  const bool ko = korean();
  buildBox(
      kMaintenanceFolder, "icon_maintenance.png", 291,
      ko ? "에러가 발생했어요.\n앱을 재실행해 주세요." : "Something went wrong.\nPlease try again.",
      116, ko ? "확인" : "OK");
}

void CommonPopup::buildBox(const char* folder, const char* icon, float iconY, const char* message,
                           float messageY, const char* button) {
  const std::string dir = folder;
  // Comes first because the box is added to the layer this creates.
  makeBlockMenu();
  const Size win = Director::getInstance()->getWinSize();
  // A picture that cannot be loaded gives an empty sprite instead of null, so the layout below
  // runs without checks.
  _box = popup::pictureOrEmpty(dir + "popup_back_3.png");
  _box->setAnchorPoint(Vec2(0.5f, 0.5f));
  _box->setTag(1);
  _box->setPosition(win.width / 2, win.height / 2);
  _blockLayer->addChild(_box, 1);
  const float middle = _box->getContentSize().width / 2;

  Sprite* picture = popup::pictureOrEmpty(dir + icon);
  picture->setAnchorPoint(Vec2(0.5f, 0.5f));
  picture->setPosition(middle, iconY);
  _box->addChild(picture);

  auto* confirm =
      new ScaleMenuItem(dir + "button.png", [this](Ref* sender) { callbackMenuButtons(sender); });
  confirm->setAnchorPoint(Vec2(0.5f, 0.5f));
  confirm->setPosition(middle, kButtonY);
  confirm->setTag(kConfirmTag);
  const Size size = confirm->getContentSize();
  // The caption belongs to the button, so it moves and scales with it and is centred in the
  // button's own coordinates.
  Label* caption = text(button, _isNarrow ? 23 : 32, Color4B(255, 255, 255, 255));
  caption->setPosition(size.width / 2, size.height / 2);
  confirm->addChild(caption);

  // The message stays clear of the confirm button: the two-line message of the server-error
  // notice would reach into it at its own height.
  _message = text(message, _isNarrow ? 26 : 36, kTextColor);
  // Lowest centre at which the message still clears the button. With a button and a message each
  // 90 high this is 73 + 45 + 4 + 45 = 167: the server-error notice, asking for 116, is raised to
  // 167, while the network notice keeps its 173.
  const float clearOfButton =
      kButtonY + size.height / 2 + kTextGap + _message->getContentSize().height / 2;
  _message->setPosition(middle, std::max(messageY, clearOfButton));
  _box->addChild(_message);

  _menu = Menu::create();
  // With its origin on the box's corner and the box's size, the menu shares the box's coordinates,
  // so the confirm button can be placed with the same middle as the icon and the message.
  _menu->setAnchorPoint(Vec2(0, 0));
  _menu->setPosition(0, 0);
  _menu->setContentSize(_box->getContentSize());
  _box->addChild(_menu, 4);
  _menu->addChild(confirm);
}

void CommonPopup::callbackMenuButtons(Ref* sender) {
  const Node* item = dynamic_cast<Node*>(sender);
  if (!item) return;
  popup::playClick();
  if (item->getTag() != kConfirmTag) return;
  // The owner's answer may end the app or remove this popup; it stays alive until done.
  RefPtr<CommonPopup> keep(this);
  // The owner is told first and the box removed after, whatever the owner did in between; the
  // owner may also have passed no callback.
  if (_callback) _callback(0);
  removeFromParentAndCleanup(true);
}

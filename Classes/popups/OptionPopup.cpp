/*
 * Builds the settings box and routes its buttons by tag. The pieces are nested: the dim layer
 * holds the background, and the background holds the icons and the menu with the buttons, so
 * makeBlockMenu has to run before setUITwo. The privacy button hands its tag to the owner, the
 * parent view opens behind a gate, and the close button removes the popup without telling the
 * owner.
 */
#include "Classes/popups/OptionPopup.h"

#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "Classes/popups/ParentView.h"
#include "Classes/widgets/PopupParts.h"
#include "Classes/widgets/ScaleMenuItem.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "host/AppConfig.h"

using namespace engine;

namespace {

// Set up during program start, so a static object in another source file must not construct this
// popup in its own initialisation.
const std::string kFolder = "common/img/popup/option/";
constexpr int kBlockerMenus = 8;

}  // namespace

OptionPopup::OptionPopup(E_CATEGORY category, std::function<void(int)> callback)
    : _callback(std::move(callback)),
      _backgroundPath(kFolder + "popup_back_4.png"),
      _category(category) {
  Layer::init();
  autorelease();
  // For another category the layer stays empty, with neither background nor menu made.
  if (_category == E_CATEGORY::E_SETTING) {
    makeBlockMenu();
    setUITwo();
  }
}

void OptionPopup::makeBlockMenu() {
  _dimLayer = popup::makeTouchBlocker(kBlockerMenus);
  addChild(_dimLayer);
  const Size win = Director::getInstance()->getWinSize();
  _background = popup::pictureOrEmpty(_backgroundPath);
  _background->setAnchorPoint(Vec2(0.5f, 0.5f));
  _background->setTag(1);
  _background->setPosition(win.width / 2, win.height / 2);
  _dimLayer->addChild(_background, 1);
}

void OptionPopup::setUITwo() {
  const Size size = _background->getContentSize();
  _menu = Menu::create();
  _menu->setAnchorPoint(Vec2(0, 0));
  _menu->setPosition(0, 0);
  // With its origin at the background's corner and the same size, the menu shares the background's
  // coordinates. addButton relies on this: it puts the icon in the background and the button in
  // the menu at the same x, and they line up.
  _menu->setContentSize(size);
  _background->addChild(_menu, 4);

  createCloseButton();

  // With the parent view the privacy button moves aside to make room for its own.
  const bool parentView = host::appConfig().parentView;
  // Alone, the privacy button sits at 351; with the parent view it moves to 200 and the other
  // takes 518.
  addButton(kFolder + "icon_setup_privacy.png", "개인정보 처리방침", kPrivacyTag,
            parentView ? 200 : 351);
  if (parentView) {
    addButton("image/parent/icon.png",
              settings::isKorean(settings::kIsKoreanDefault) ? "학습 기록" : "Learning record",
              kParentViewTag, 518);
  }
}

// Icon and button are centred on the same x, the icon 104 higher (203 against 99). Only the button
// reacts to a tap, and its tag must be one that callbackMenuButtons handles, or the tap does
// nothing but click.
void OptionPopup::addButton(const std::string& icon, const std::string& text, int tag, float x) {
  Sprite* picture = popup::pictureOrEmpty(icon);
  picture->setAnchorPoint(Vec2(0.5f, 0.5f));
  picture->setPosition(x, 203);
  _background->addChild(picture, 2);

  auto* button = new ScaleMenuItem(kFolder + "button.png",
                                   [this](Ref* sender) { callbackMenuButtons(sender); });
  button->setAnchorPoint(Vec2(0.5f, 0.5f));
  button->setPosition(x, 99);
  button->setTag(tag);
  _menu->addChild(button);

  Label* label = Label::createWithTTF(text, "common/font/pandu.ttf", 22);
  label->setTextColor(Color4B(72, 42, 20, 255));
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  const Size buttonSize = button->getContentSize();
  // The label is the button's child, so half the button's size centres it and it moves along with
  // the button.
  label->setPosition(buttonSize.width / 2, buttonSize.height / 2);
  button->addChild(label);
}

void OptionPopup::createCloseButton() {
  const Size size = _background->getContentSize();
  auto* close = new ScaleMenuItem(kFolder + "button_close.png",
                                  [this](Ref* sender) { callbackMenuButtons(sender); });
  close->setAnchorPoint(Vec2(0.5f, 0.5f));
  // Places the button's centre 14 in from the right and top edges: on a 700 x 500 background that
  // is (686, 486).
  close->setPosition(size.width - 14, size.height - 14);
  close->setTag(kCloseTag);
  _menu->addChild(close);
}

void OptionPopup::callbackMenuButtons(Ref* sender) {
  const Node* item = dynamic_cast<Node*>(sender);
  if (!item) return;
  popup::playClick();
  switch (item->getTag()) {
    case kPrivacyTag:
      // The popup stays open after this. The check matters because calling an empty std::function
      // throws.
      if (_callback) _callback(kPrivacyTag);
      break;
    case kParentViewTag:
      // For grown-ups only, whatever the app's "parental_gate" says.
      showParentalGate([] { ParentView::show(); });
      break;
    case kCloseTag:
      removeFromParentAndCleanup(true);
      break;
    default:
      break;
  }
}

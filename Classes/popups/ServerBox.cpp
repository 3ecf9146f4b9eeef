/*
 * Assembles the picture, its two buttons and the button text as one tree under the caller's layer.
 * The menu is a child of the picture, and so the buttons grow with it during the pop-in. The
 * returned pointers are a view into that tree for later changes; the box does not own the nodes,
 * so they must not be used once the layer has dropped them.
 */
#include "Classes/popups/ServerBox.h"

#include "Classes/widgets/PopupParts.h"
#include "Classes/widgets/ScaleMenuItem.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"

using namespace engine;

namespace popup {

namespace {

const std::string kServerBoxFolder = "common/img/popup/adpopup/";
const Color4B kButtonTextColor(72, 42, 20, 255);
constexpr float kButtonFontSize = 23;
constexpr float kPopInFrom = 0.3f;
constexpr float kPopInSeconds = 0.3f;

}  // namespace

ServerBox buildServerBox(Node* blockLayer, const std::string& pictureFile,
                         const std::string& buttonText, float buttonTextWidth,
                         MenuItem::Callback callback) {
  ServerBox box;
  const Size win = Director::getInstance()->getWinSize();
  box.picture = pictureOrEmpty(pictureFile);
  box.picture->setAnchorPoint(Vec2(0.5f, 0.5f));
  box.picture->setPosition(win.width / 2, win.height / 2);
  box.picture->setTag(1);
  box.picture->setScale(kPopInFrom);
  blockLayer->addChild(box.picture, 1);
  // The buttons are placed from this size in the picture's own coordinates. For a 600 by 400
  // picture, close sits at (580, 380) and the action button at (300, -5), its centre just below
  // the bottom edge.
  const Size size = box.picture->getContentSize();

  Menu* menu = Menu::create();
  menu->setAnchorPoint(Vec2(0, 0));
  menu->setPosition(0, 0);
  menu->setContentSize(size);
  box.picture->addChild(menu, 2);
  box.menu = menu;

  // This button gets a copy of the callback because the action button below takes the original by
  // move; swapping the two creations without moving std::move would leave the later button with a
  // moved-from callback.
  auto* close = new ScaleMenuItem(kServerBoxFolder + "button_close.png", callback);
  close->setAnchorPoint(Vec2(0.5f, 0.5f));
  close->setPosition(size.width - 20, size.height - 20);
  close->setTag(kCloseTag);
  menu->addChild(close);

  auto* action = new ScaleMenuItem(kServerBoxFolder + "button.png", std::move(callback));
  action->setAnchorPoint(Vec2(0.5f, 0.5f));
  action->setPosition(size.width * 0.5f, -5);
  action->setTag(kActionTag);
  menu->addChild(action);

  const Size button = action->getContentSize();
  box.buttonLabel =
      Label::createWithTTF(buttonText, kFont, kButtonFontSize, Size(), TextAlign::Center);
  box.buttonLabel->setTextColor(kButtonTextColor);
  box.buttonLabel->setPosition(button.width / 2, button.height / 2);
  if (buttonTextWidth > 0) fitToWidth(box.buttonLabel, buttonTextWidth);
  action->addChild(box.buttonLabel);

  box.picture->runAction(EaseBackOut::create(ScaleTo::create(kPopInSeconds, 1.0f)));
  return box;
}

}  // namespace popup

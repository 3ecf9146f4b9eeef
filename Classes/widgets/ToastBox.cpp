/*
 * Builds a modal message box and reports which button was pressed. All public constructors lead to
 * one private constructor, which lays out the overlay, panel, text and buttons in a single pass,
 * sizing the panel from the measured text. A press goes to the button callback or, without one, to
 * the delegate, and then the box removes itself unless the answer asked to keep it open. Util's
 * pointer to the current box is set while building, cleared on a press and cleared again by the
 * destructor if it still points here.
 */
#include "Classes/widgets/ToastBox.h"

#include <algorithm>

#include "Classes/app/Util.h"
#include "Classes/widgets/PopupParts.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Scale9Sprite.h"

using namespace engine;

namespace {

constexpr const char* kPanelImage = "image/toast/background.png";
constexpr const char* kButtonImage = "image/toast/button.png";
const Color4B kOverlayColor(0, 0, 0, 100);
const Color4B kTextColor(72, 42, 20, 255);
constexpr float kMessageFontSize = 25;
constexpr float kButtonFontSize = 23;
constexpr float kWrapWidth = 600;
constexpr float kMinWidthOneButton = 450;
constexpr float kMinWidthTwoButtons = 512;
constexpr float kPanelPadding = 60;
constexpr float kPanelExtraHeight = 131;
constexpr float kMessageTopMargin = 30;
constexpr float kButtonY = 50;
constexpr float kButtonGap = 50;
constexpr float kPressedScale = 1.05f;
constexpr int kBlockerCount = 8;
constexpr float kPopInScale = 0.7f;
constexpr float kPopInDuration = 0.3f;

// The button's text, shrunk to an integer size so it fits the button less 20 points; never
// enlarged.
Label* buttonLabel(const char* text, const Size& button) {
  Label* label = Label::createWithTTF(text, popup::kFont, kButtonFontSize);
  const float width = label->getContentSize().width;
  // With a button 180 wide and a text 200 wide, fit is 160 / 200 = 0.8. An empty text has width 0
  // and keeps the full size instead of dividing by zero.
  const float fit = width > 0 ? std::min((button.width - 20) / width, 1.0f) : 1.0f;
  // The cast cuts the fraction off, so the size never rounds up past the fit: 23 * 0.8 = 18.4
  // becomes 18.
  label->setFontSize(static_cast<float>(static_cast<int>(kButtonFontSize * fit)));
  label->setTextColor(kTextColor);
  label->setPosition(button.width / 2, button.height / 2);
  return label;
}

}  // namespace

// With no button callback stored, presses go to the delegate, which the owner sets after
// construction.
ToastBox::ToastBox(const char* message, const char* button1, const char* button2, bool animate)
    : ToastBox(ButtonCallback(), ShownCallback(), message, button1, button2, animate) {}

ToastBox::ToastBox(ButtonCallback callback, const char* message, const char* button1,
                   const char* button2, bool animate)
    : ToastBox(std::move(callback), ShownCallback(), message, button1, button2, animate) {}

ToastBox::ToastBox(ShownCallback shown, const char* message, const char* button1,
                   const char* button2, bool animate)
    : ToastBox(ButtonCallback(), std::move(shown), message, button1, button2, animate) {}

ToastBox::ToastBox(ButtonCallback callback, ShownCallback shown, const char* message,
                   const char* button1, const char* button2, bool animate)
    : _buttonCallback(std::move(callback)), _shownCallback(std::move(shown)), _animate(animate) {
  // The layer is initialised before setContents adds children to it, and _animate is already set
  // by then because setContents reads it.
  Layer::init();
  setContents("", message, button1, button2);
  autorelease();
}

ToastBox::~ToastBox() {
  // Util is never made here: a box outliving the shared state has nothing to clear.
  if (Util::s_player && Util::s_player->_currentToastBox == this) {
    Util::s_player->_currentToastBox = nullptr;
  }
}

void ToastBox::setContents(const char* /*title*/, const char* message, const char* button1,
                           const char* button2) {
  // Happens during construction, so the box counts as the current one even before its owner adds
  // it to a scene.
  Util::getInstance()->_currentToastBox = this;
  // A null and an empty second caption both mean a single button.
  const bool twoButtons = button2 && *button2;

  LayerColor* overlay = LayerColor::create(kOverlayColor);
  addChild(overlay);
  const Size screen = overlay->getContentSize();
  const Vec2 centre(screen.width / 2, screen.height / 2);
  // One menu holds one touch at a time, so eight of them can hold eight fingers at once. They sit
  // in the overlay, beneath the panel, which leaves the real buttons reachable.
  for (int i = 0; i < kBlockerCount; ++i) {
    MenuItemImage* blocker = MenuItemImage::create();
    blocker->setContentSize(screen);
    blocker->setPosition(centre);
    Menu* menu = Menu::create({blocker});
    menu->setPosition(0, 0);
    overlay->addChild(menu);
  }

  Label* text = Label::createWithTTF(message ? message : "", popup::kFont, kMessageFontSize, Size(),
                                     TextAlign::Center);
  // Only a text wider than 600 is wrapped; height 0 leaves the number of lines open. The size must
  // be read after this, because the panel's height depends on it.
  if (text->getContentSize().width > kWrapWidth) text->setDimensions(kWrapWidth, 0);
  const Size textSize = text->getContentSize();

  // A text of 300 by 30 with two buttons gives max(360, 512) = 512 by 161; one 600 wide gives a
  // panel 660 wide.
  const Size panelSize(std::max(textSize.width + kPanelPadding,
                                twoButtons ? kMinWidthTwoButtons : kMinWidthOneButton),
                       textSize.height + kPanelExtraHeight);
  Node* panel = Scale9Sprite::create(kPanelImage);
  if (!panel) panel = Node::create();
  _panel = panel;
  panel->setContentSize(panelSize);
  panel->setAnchorPoint(Vec2(0.5f, 0.5f));
  panel->setPosition(centre);
  addChild(panel);
  panel->setScale(_animate ? kPopInScale : 1.0f);

  text->setTextColor(kTextColor);
  // Puts the text's top edge 30 below the panel's. Its lower edge then always lies 101 above the
  // bottom, however many lines it has, leaving room for the buttons centred at 50.
  text->setPosition(panelSize.width / 2,
                    panelSize.height - textSize.height / 2 - kMessageTopMargin);
  panel->addChild(text, 2);

  if (_animate) {
    // The back ease overshoots full size a little before settling. The shown callback follows in
    // the sequence, so it runs only after the pop-in, and a box that isn't animated never calls
    // it.
    panel->runAction(Sequence::create(EaseBackOut::create(ScaleTo::create(kPopInDuration, 1.0f)),
                                      CallFunc::create([this] {
                                        if (_shownCallback) _shownCallback(true);
                                      })));
  }

  Menu* menu = Menu::create();
  menu->setPosition(0, 0);
  panel->addChild(menu, 3);
  auto addButton = [&](int index, const char* caption, bool centrePressed) {
    const char* label = caption ? caption : "";
    MenuItemImage* item = MenuItemImage::create(
        kButtonImage, kButtonImage, [this](Ref* sender) { menuButtonCallback(sender); });
    // menuButtonCallback reads this tag back as the index it reports.
    item->setTag(index);
    const Size size = item->getContentSize();
    if (Node* pressed = item->getSelectedImage()) {
      pressed->setScale(kPressedScale);
      if (centrePressed) {
        // Moves the enlarged picture back by half of its growth so it spreads evenly: a button 200
        // wide grows by 10 and shifts 5 to the left.
        pressed->setPosition(-size.width * (kPressedScale - 1) / 2,
                             -size.height * (kPressedScale - 1) / 2);
      }
      pressed->addChild(buttonLabel(label, size));
    }
    // Each picture has its own label, as a node can have only one parent.
    if (Node* normal = item->getNormalImage()) normal->addChild(buttonLabel(label, size));
    menu->addChild(item);
    return item;
  };
  MenuItem* first = addButton(0, button1, true);
  const float buttonWidth = first->getContentSize().width;
  if (!twoButtons) {
    first->setPosition(panelSize.width / 2, kButtonY);
  } else {
    // The gap counts from the panel's middle on both sides. On a 512 panel with buttons 200 wide
    // the centres are at 106 and 406, which leaves 100 between the buttons.
    first->setPosition(panelSize.width / 2 - (buttonWidth / 2 + kButtonGap), kButtonY);
    MenuItem* second = addButton(1, button2, false);
    second->setPosition(panelSize.width / 2 + buttonWidth / 2 + kButtonGap, kButtonY);
  }
}

void ToastBox::menuButtonCallback(Ref* sender) {
  // The answer may remove this box itself; it stays alive until the press is handled.
  RefPtr<ToastBox> keep(this);
  popup::playClick();
  Util* util = Util::getInstance();
  // Cleared before the answer runs, so that if the answer opens another box, that box's claim on
  // the pointer isn't wiped afterwards.
  util->_currentToastBox = nullptr;
  // Reset for every press, so a keepOpen from an earlier answer doesn't hold the box open again.
  _keepOpen = false;
  const Node* item = dynamic_cast<Node*>(sender);
  const int index = item ? item->getTag() : 0;
  // The callback takes precedence: when one is set, the delegate isn't told.
  if (_buttonCallback) {
    _buttonCallback(this, index);
  } else if (_delegate) {
    _delegate->clickedButtonAtIndex(this, index);
  }
  if (_keepOpen) {
    // Takes back the pointer cleared above, since the box stays on screen.
    util->_currentToastBox = this;
    return;
  }
  removeFromParentAndCleanup(true);
}
